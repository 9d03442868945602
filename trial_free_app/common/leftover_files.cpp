#include "trial_free_app/common/leftover_files.h"

#include <system_error>
#include <type_traits>

#include "trial_free_app/common/paths.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// Folders deeper than this below the swept one are not looked into, so that a
// hostile tree costs neither time nor open folders without end.
constexpr int MAX_TREE_DEPTH = 32;

// A folder itself, not a link to one; examined without following the name.
bool is_real_folder(const fs::path &path) {
#ifdef _WIN32
  // A junction or a link gives the attributes of its own entry, a reparse point.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
#else
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
#endif
}

// Whether every folder from below `given` down to `folder` is a real one; `folder`
// alone when there is no `given`.
bool is_reached_without_links(const fs::path &folder, const fs::path &given) {
  if (given.empty())
    return is_real_folder(folder);
  const auto below = relative_components(path_to_text(folder), path_to_text(given), NATIVE_PATH_RULES);
  if (!below)
    return false;
  fs::path step = given;
  for (const std::string &name : *below) {
    step /= path_from_text(name);
    if (name == ".." || !is_real_folder(step))
      return false;
  }
  return true;
}

bool is_old_enough(const fs::directory_entry &entry, std::chrono::seconds minimum_age) {
  if (minimum_age.count() <= 0)
    return true;
  std::error_code error;
  const fs::file_time_type written = entry.last_write_time(error);
  return !error && written <= fs::file_time_type::clock::now() - minimum_age;
}

// Removes a file's entry; unlike fs::remove, never a folder that took its place.
void remove_file_entry(const fs::path &path) {
#ifdef _WIN32
  // A copy takes its source's attributes before its rename, read-only among them.
  if (::DeleteFileW(path.c_str()) || ::GetLastError() != ERROR_ACCESS_DENIED)
    return;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
    ::DeleteFileW(path.c_str());
#else
  ::unlink(path.c_str());
#endif
}

// The name is looked at first: most entries of a folder are not leftovers, and their
// names cost no call to the system.
bool is_leftover_entry(const fs::directory_entry &entry, const LeftoverNameMatcher &is_leftover,
                       std::chrono::seconds minimum_age) {
  if (!is_leftover(path_to_text(entry.path().filename())))
    return false;
  std::error_code error;
  const fs::file_status status = entry.symlink_status(error);
  return !error && fs::is_regular_file(status) && is_old_enough(entry, minimum_age);
}

template <typename Iterator>
void sweep(Iterator it, const LeftoverNameMatcher &is_leftover, std::chrono::seconds minimum_age,
           std::error_code &error) {
  for (const Iterator end{}; !error && it != end; it.increment(error)) {
    if constexpr (std::is_same_v<Iterator, fs::recursive_directory_iterator>) {
      std::error_code ignored;
      if (it->is_directory(ignored) && (it.depth() >= MAX_TREE_DEPTH || !is_real_folder(it->path())))
        it.disable_recursion_pending();
    }
    if (is_leftover_entry(*it, is_leftover, minimum_age))
      remove_file_entry(it->path());
  }
}

} // namespace

void remove_leftover_files(const fs::path &folder, const LeftoverNameMatcher &is_leftover,
                           std::chrono::seconds minimum_age, FolderDepth depth, const fs::path &given) noexcept {
  try {
    if (!is_reached_without_links(folder, given))
      return;
    std::error_code error;
    if (depth == FolderDepth::tree)
      sweep(fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error), is_leftover,
            minimum_age, error);
    else
      sweep(fs::directory_iterator(folder, error), is_leftover, minimum_age, error);
  } catch (...) {
    // Best effort: what could not be looked at stays for the next start.
  }
}

} // namespace nimbrel
