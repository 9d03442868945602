/*
 * Deletes and renames files that another process may touch at the same moment. The error_code
 * forms of std::filesystem let a file that has already gone count as an ordinary outcome, while
 * unexpected errors are thrown together with the path.
 */
#include "trial_free_app/tamsel/result_claim.h"

#include <system_error>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

bool is_missing(const std::error_code &error) { return error == std::errc::no_such_file_or_directory; }

bool is_busy(const std::error_code &error) {
  constexpr int access_denied = 5, sharing_violation = 32, lock_violation = 33;
  const int code = error.value();
  return IS_WINDOWS && error.category() == std::system_category() &&
         (code == access_denied || code == sharing_violation || code == lock_violation);
}

} // namespace

void remove_file_if_present(const fs::path &path) {
  std::error_code error;
  // fs::remove would also delete an empty folder, so folders are refused first. symlink_status
  // does not follow links: a link to a folder is removed as a link.
  if (fs::is_directory(fs::symlink_status(path, error)))
    throw FileSystemError(std::make_error_code(std::errc::is_a_directory), path);
  fs::remove(path, error);
  if (error && !is_missing(error))
    throw FileSystemError(error, path);
}

ClaimOutcome claim_file(const fs::path &file, const fs::path &claimed) {
  std::error_code error;
  // The rename takes the file in one step, so a later write under the old name cannot change what
  // is read under the claimed one.
  fs::rename(file, claimed, error);
  if (!error)
    return ClaimOutcome::claimed;
  if (is_missing(error))
    return ClaimOutcome::missing;
  if (is_busy(error))
    return ClaimOutcome::busy;
  throw FileSystemError(error, file);
}

} // namespace nimbrel
