#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The bytes of the store file that this process last found to pass the reading
// rules. A save compares the file with them and runs the rules again only when the
// file changed since.
namespace nimbrel {

// Gives back the bytes it held before, whose storage the caller may reuse.
std::string remember_verified_store(const std::filesystem::path &path, std::string bytes);
// Whether the file at `path` still holds the bytes last verified for it.
bool file_holds_verified_store(const std::filesystem::path &path);

} // namespace nimbrel
