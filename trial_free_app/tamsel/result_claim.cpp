/*
 * Moves a result file out of its writer's way by renaming it, and builds and recognises the names
 * such files get. A failed rename is sorted into missing or busy, which a polling caller can try
 * again, or a thrown error. The name builder and the name check must change together, or files
 * made by one are no longer recognised by the other.
 */
#include "trial_free_app/tamsel/result_claim.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/temporary_names.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

bool is_missing(const std::error_code &error) { return error == std::errc::no_such_file_or_directory; }

// The numbers carry this meaning only in the Windows system category; elsewhere the answer is
// false and claim_file throws.
bool is_busy(const std::error_code &error) {
  constexpr int access_denied = 5, sharing_violation = 32, lock_violation = 33;
  const int code = error.value();
  return IS_WINDOWS && error.category() == std::system_category() &&
         (code == access_denied || code == sharing_violation || code == lock_violation);
}

constexpr char CLAIMED_SUFFIX[] = ".read";
constexpr size_t REQUEST_ID_LENGTH = 32;

bool is_decimal_text(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string claimed_result_name(const std::string &result_name, int64_t process_id, const std::string &request_id) {
  return result_name + "." + std::to_string(process_id) + "." + request_id + CLAIMED_SUFFIX;
}

bool is_claimed_result_name(const std::string &name, const std::string &result_name) {
  const std::string prefix = result_name + ".";
  const std::string_view suffix = CLAIMED_SUFFIX;
  // The length test comes first so that the subtraction below cannot wrap. For the result name
  // `r.json`, `r.json.read` matches both prefix and suffix by sharing one dot, but its 11
  // characters are not more than 7 + 5.
  if (name.size() <= prefix.size() + suffix.size() || !starts_with(name, prefix) || !ends_with(name, suffix))
    return false;
  const std::string_view ids = // "<process id>.<request id>"
      std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dot = ids.find('.');
  return dot != std::string_view::npos && is_decimal_text(ids.substr(0, dot)) &&
         ids.size() - dot - 1 == REQUEST_ID_LENGTH && is_lower_hex_text(ids.substr(dot + 1));
}

void remove_file_if_present(const fs::path &path) {
  std::error_code error;
  // fs::remove would delete an empty folder, so folders are refused first. The link itself is
  // looked at, so a link to a folder is removed as a link.
  if (fs::is_directory(fs::symlink_status(path, error)))
    throw FileSystemError(std::make_error_code(std::errc::is_a_directory), path);
  fs::remove(path, error);
  if (error && !is_missing(error))
    throw FileSystemError(error, path);
}

ClaimOutcome claim_file(const fs::path &file, const fs::path &claimed) {
  std::error_code error;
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
