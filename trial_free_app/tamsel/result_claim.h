#pragma once

#include <filesystem>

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

// Renames `file` onto `claimed`, replacing a file of that name. Other failures throw
// FileSystemError.
ClaimOutcome claim_file(const std::filesystem::path &file, const std::filesystem::path &claimed);

} // namespace nimbrel
