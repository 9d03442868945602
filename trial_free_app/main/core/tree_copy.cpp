#include "trial_free_app/main/core/tree_copy.h"

#include <algorithm>
#include <string>
#include <system_error>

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
  void copy_folder(const fs::path &source, const fs::path &target) {
    std::error_code error;
    const fs::path identity = fs::canonical(source, error);
    if (error)
      return fail(source, error.message());
    for (const fs::path &written : open_targets_)
      if (is_within(identity, written))
        return fail(source, "inside a folder that is being written");
    fs::create_directories(target, error);
    if (!error && !fs::is_directory(target, error))
      error = std::make_error_code(std::errc::not_a_directory);
    if (error)
      return fail(target, error.message());
    const fs::path written = fs::canonical(target, error);
    open_targets_.push_back(error ? target : written);
    for (const fs::path &entry : entries(source))
      copy_entry(entry, target / entry.filename());
    open_targets_.pop_back();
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

  std::vector<fs::path> skipped;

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

  // The entry itself decides, never what a link at its name leads to.
  void copy_entry(const fs::path &source, const fs::path &target) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(source, error);
    if (error)
      return fail(source, error.message());
    if (fs::is_directory(status))
      return copy_folder(source, target);
    if (!fs::is_regular_file(status)) {
      skipped.push_back(source);
      return;
    }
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

  std::vector<fs::path> open_targets_; // targets of the folders being copied, canonical
  std::vector<std::string> failures_;
};

} // namespace

std::vector<fs::path> copy_folder_tree(const fs::path &source, const fs::path &target) {
  TreeCopy copy;
  copy.copy_folder(source, target);
  copy.raise_failures();
  return std::move(copy.skipped);
}

} // namespace nimbrel
