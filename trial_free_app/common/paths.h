#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace nimbrel {

// Path <-> UTF-8 text, in the platform's native form.
std::filesystem::path path_from_text(std::string_view text);
std::string path_to_text(const std::filesystem::path &path);
// The same text as a QString, for Qt's file and image classes.
QString path_to_qstring(const std::filesystem::path &path);

// The platform's lexical normal form of a path text: on Windows '/' becomes '\';
// repeated separators, "." components and a trailing separator are dropped; ".."
// components stay; nothing is resolved. The empty text gives ".".
std::string lexical_normal_text(std::string_view text);
inline std::filesystem::path lexically_normal_path(std::string_view text) {
  return path_from_text(lexical_normal_text(text));
}

// Absolute, with links resolved as far as the path exists. Throws FileSystemError.
std::filesystem::path canonical_path(const std::filesystem::path &path);

// Last modification time in whole nanoseconds since the epoch (stat's st_mtim),
// following links; nullopt when the file cannot be examined.
std::optional<int64_t> modification_time_ns(const std::filesystem::path &path);

// Path components compared one by one, case-insensitively on Windows, exactly
// elsewhere; nothing is resolved.
bool same_path_text(const std::filesystem::path &a, const std::filesystem::path &b);
// `path` relative to `root` by components as above, or nullopt when it does not lie
// under (or equal) `root`.
std::optional<std::filesystem::path> relative_path_under(const std::filesystem::path &path,
                                                         const std::filesystem::path &root);

// True when `path` lies in `folder` (or is it), both made canonical first; false
// when either cannot be resolved.
bool lies_under(const std::filesystem::path &path, const std::filesystem::path &folder);

// True for an existing regular file (links followed); never throws.
bool is_existing_file(const std::filesystem::path &path);
// True for an existing folder (links followed); never throws.
bool is_existing_folder(const std::filesystem::path &path);

} // namespace nimbrel
