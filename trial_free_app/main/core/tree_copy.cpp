#include "trial_free_app/main/core/tree_copy.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

constexpr size_t LISTED_FAILURES = 10;

// `path` is `folder` or lies inside it (both canonical).
bool is_within(const fs::path &path, const fs::path &folder) { return relative_path_under(path, folder).has_value(); }

class TreeCopy {
public:
  explicit TreeCopy(const fs::path &written_root) {
    std::error_code error;
    written_root_ = fs::weakly_canonical(written_root, error);
  }

  void copy_folder(const fs::path &source, const fs::path &target) {
    std::error_code error;
    const fs::path identity = fs::canonical(source, error);
    if (error)
      return fail(source, error.message());
    if (std::find(open_folders_.begin(), open_folders_.end(), identity) != open_folders_.end())
      return fail(source, "link back to a folder that is being copied");
    for (const fs::path &written : open_targets_)
      if (is_within(identity, written))
        return fail(source, "inside a folder that is being written");
    fs::create_directories(target, error);
    if (!error && !fs::is_directory(target, error))
      error = std::make_error_code(std::errc::not_a_directory);
    if (error)
      return fail(target, error.message());
    open_folders_.push_back(identity);
    const fs::path written = fs::canonical(target, error);
    open_targets_.push_back(error ? target : written);
    for (const fs::path &entry : entries(source))
      copy_entry(entry, target / entry.filename());
    open_targets_.pop_back();
    open_folders_.pop_back();
  }

  // Every failure up to the tenth, then how many more, so the message stays readable.
  void raise_failures() const {
    if (failures_.empty())
      return;
    std::string message = "cannot copy every legacy file:";
    for (size_t i = 0; i < failures_.size() && i < LISTED_FAILURES; ++i)
      message += "\n" + failures_[i];
    if (failures_.size() > LISTED_FAILURES)
      message += "\n... and " + std::to_string(failures_.size() - LISTED_FAILURES) + " more";
    throw FileSystemError(message);
  }

  // A link that leads into the folder being written would copy that folder into
  // itself, or the copy's own output, so it counts as a failure, like a cycle.
  bool is_link_into_written_folder(const fs::path &source) {
    std::error_code error;
    if (written_root_.empty() || !fs::is_symlink(source, error))
      return false;
    const fs::path resolved = fs::canonical(source, error);
    if (error || !is_within(resolved, written_root_))
      return false;
    fail(source, "link into the folder that is being written");
    return true;
  }

private:
  // The folder's entries, listed before any is copied, in name order.
  std::vector<fs::path> entries(const fs::path &folder) {
    std::vector<fs::path> paths;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      paths.push_back(it->path());
    if (error)
      fail(folder, error.message());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  void copy_entry(const fs::path &source, const fs::path &target) {
    if (is_link_into_written_folder(source))
      return;
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (error)
      return fail(source, error.message());
    if (fs::is_directory(status))
      return copy_folder(source, target);
    try {
      copy_file_atomically(source, target); // a copy cut short never stands under the file's name
    } catch (const FileSystemError &failure) {
      fail(source, failure.what(), target);
    }
  }

  void fail(const fs::path &path, const std::string &reason, const fs::path &target = {}) {
    std::string line = path_to_text(path);
    if (!target.empty())
      line += " -> " + path_to_text(target);
    failures_.push_back(line + ": " + reason);
  }

  fs::path written_root_;
  std::vector<fs::path> open_folders_; // sources being copied, canonical
  std::vector<fs::path> open_targets_; // their targets, canonical
  std::vector<std::string> failures_;
};

} // namespace

void copy_folder_tree(const fs::path &source, const fs::path &target, const fs::path &written_root) {
  TreeCopy copy(written_root);
  if (!copy.is_link_into_written_folder(source))
    copy.copy_folder(source, target);
  copy.raise_failures();
}

} // namespace nimbrel
