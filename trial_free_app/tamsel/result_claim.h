#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Taking a result file away from the scripts that write it.
namespace nimbrel {

// Deletes a file; one that is not there is fine. Any other failure, a folder in its
// place included, throws FileSystemError.
void remove_file_if_present(const std::filesystem::path &path);

enum class ClaimOutcome {
  claimed, // the file now lies under the claimed name
  missing, // it, or a folder of its path, went away first
  busy,    // Windows reports it in use (access denied, sharing or lock violation)
};

// `<result name>.<process id>.<request id>.read`: where one call reads the result it
// took away.
std::string claimed_result_name(const std::string &result_name, int64_t process_id, const std::string &request_id);
// Whether `name` is such a name for `result_name`, with a decimal process id and a
// request id of 32 lower-case hex digits, as the client makes them.
bool is_claimed_result_name(const std::string &name, const std::string &result_name);

// Renames `file` onto `claimed`, replacing a file of that name. Other failures throw
// FileSystemError.
ClaimOutcome claim_file(const std::filesystem::path &file, const std::filesystem::path &claimed);

} // namespace nimbrel
