#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nimbrel {

// A file that already lies in the managed audio folder is its own managed copy and
// is given as it is. Otherwise: the copy in the managed audio folder, named by its token
// and its lower-cased suffix (".bin" without one). A copy of the source's size is
// reused as it is; otherwise the source is copied into a temporary sibling, given the
// source's permissions and times, and renamed into place, so a copy that breaks off
// is never taken for a complete one. Gives the source path itself when the copy
// fails, nullopt when `file_path` names no existing regular file. Throws
// FileSystemError when the managed audio folder cannot be made.
std::optional<std::filesystem::path> local_audio_source_path(const std::filesystem::path &file_path);

// ".wav" for "Shot.WAV"; ".bin" when the name has no suffix (no dot, or only a dot
// at its start or end).
std::string managed_copy_suffix(const std::filesystem::path &file_path);

} // namespace nimbrel
