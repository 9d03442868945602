#pragma once

#include <filesystem>

// The bridge folder holds the files the program and the scripts inside Resolve
// exchange. On POSIX it may lie where other users can write (TEMP), so it is made
// private and one that another user made is never used.
namespace nimbrel {

// Makes the folder (and its missing parents); on POSIX the folder itself is made
// with mode 0700. Then checks it as check_bridge_folder does. Throws FileSystemError
// when it cannot be made, TrialBackendError when it is refused.
void prepare_bridge_folder(const std::filesystem::path &folder);

// On POSIX an existing bridge folder must be a folder itself (not a link to one)
// owned by this process's user: else TrialBackendError naming it. A missing folder
// passes; off POSIX every folder passes.
void check_bridge_folder(const std::filesystem::path &folder);

} // namespace nimbrel
