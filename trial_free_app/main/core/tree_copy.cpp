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

class TreeCopy {
public:
  void copy_folder(const fs::path &source, const fs::path &target) {
    std::error_code error;
    const fs::path identity = fs::canonical(source, error);
    if (error)
      return fail(source, error.message());
    if (std::find(open_folders_.begin(), open_folders_.end(), identity) != open_folders_.end())
      return fail(source, "link back to a folder that is being copied");
    fs::create_directories(target, error);
    if (!error && !fs::is_directory(target, error))
      error = std::make_error_code(std::errc::not_a_directory);
    if (error)
      return fail(target, error.message());
    open_folders_.push_back(identity);
    for (const fs::path &entry : entries(source))
      copy_entry(entry, target / entry.filename());
    open_folders_.pop_back();
  }

  void raise_failures() const {
    if (failures_.empty())
      return;
    std::string message = "cannot copy every legacy file:";
    for (const auto &line : failures_)
      message += "\n" + line;
    throw FileSystemError(message);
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

  std::vector<fs::path> open_folders_;
  std::vector<std::string> failures_;
};

} // namespace

void copy_folder_tree(const fs::path &source, const fs::path &target) {
  TreeCopy copy;
  copy.copy_folder(source, target);
  copy.raise_failures();
}

} // namespace nimbrel
