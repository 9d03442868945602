#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// Removing the temporary files that a killed run of the program left behind, by
// the names the program gives them.
namespace nimbrel {

// In a folder that another running copy of the program may write at this moment, a
// temporary file is left behind only once it has stood unchanged this long: a live
// writer renames its own within moments of making it.
inline constexpr std::chrono::minutes SHARED_FOLDER_LEFTOVER_AGE{10};

// Whether a file name (UTF-8 text) is one the program gives its temporary files.
using LeftoverNameMatcher = std::function<bool(const std::string &name)>;

enum class FolderDepth {
  flat, // the folder's own entries
  tree  // and those of every folder below it, without following a link to one
};

// Removes the regular files in `folder` whose name `is_leftover` accepts and that
// were last written at least `minimum_age` ago; a link, a FIFO or a folder of such a
// name stays and is never followed. A folder that is missing or cannot be read keeps
// what it holds: this never throws.
//
// Only a real folder is swept, examined without following a link: one that is a link
// (on Windows also a junction or another reparse point) leads to files that are not
// the program's, the user's own among them, and keeps what it holds. `given` is a
// folder that holds `folder` (or is it) whose own path the user chose, links and all:
// then the folders from below `given` down to `folder` must all be real ones. Without
// it, `folder` itself must be.
void remove_leftover_files(const std::filesystem::path &folder, const LeftoverNameMatcher &is_leftover,
                           std::chrono::seconds minimum_age = std::chrono::seconds(0),
                           FolderDepth depth = FolderDepth::flat, const std::filesystem::path &given = {}) noexcept;

} // namespace nimbrel
