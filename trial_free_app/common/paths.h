#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "trial_free_app/common/platform.h"

namespace nimbrel {

// Path <-> UTF-8 text, in the platform's native form.
std::filesystem::path path_from_text(std::string_view text);
std::string path_to_text(const std::filesystem::path &path);
// The same text as a QString, for Qt's file and image classes.
QString path_to_qstring(const std::filesystem::path &path);

// How a platform spells paths. The path functions below take it as a value, so the
// Windows rules can be exercised on any machine.
enum class PathRules { posix, windows };
inline constexpr PathRules NATIVE_PATH_RULES = IS_WINDOWS ? PathRules::windows : PathRules::posix;

// The lexical normal form of a path text: under Windows rules '/' becomes '\';
// repeated separators, "." components and a trailing separator are dropped; ".."
// components stay; nothing is resolved. The root stays as written: a drive ("C:",
// "C:\"), a network share ("\\server\share", both leading separators kept) or a
// leading separator. The empty text gives ".".
std::string lexical_normal_text(std::string_view text, PathRules rules = NATIVE_PATH_RULES);
inline std::filesystem::path lexically_normal_path(std::string_view text) {
  return path_from_text(lexical_normal_text(text));
}

// Absolute, with links resolved as far as the path exists. Throws FileSystemError.
std::filesystem::path canonical_path(const std::filesystem::path &path);

// Last modification time in whole nanoseconds since the epoch, following links;
// nullopt when the file cannot be examined.
std::optional<int64_t> modification_time_ns(const std::filesystem::path &path);

// What tells one state of a file from another, links followed: its byte size, its
// modification and change times in ns and the file's id (device and inode; on Windows
// the volume serial number and file index). A file replaced by one of the same size
// whose modification time was put back still differs in its change time, and mostly
// in its id too.
struct FileIdentity {
  uintmax_t bytes = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint64_t device = 0;
  uint64_t file_id = 0;
  // "<bytes> <modified> <changed> <device> <file id>", in decimal.
  std::string text() const;
};
// The identity of the file at `path`, examined without opening anything that could
// block (a FIFO there never hangs); nullopt when it cannot be examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path &path);

// `base` followed by `parts`, joined with the rules' separator, in normal form.
std::string joined_path_text(std::string_view base, const std::vector<std::string> &parts, PathRules rules);

// Path components compared one by one, case-insensitively under Windows rules,
// exactly otherwise; nothing is resolved.
bool same_path_text(std::string_view a, std::string_view b, PathRules rules);
inline bool same_path_text(const std::filesystem::path &a, const std::filesystem::path &b) {
  return same_path_text(path_to_text(a), path_to_text(b), NATIVE_PATH_RULES);
}
// The components of `path` below `root`, compared as above, or nullopt when it does
// not lie under (or equal) `root`.
std::optional<std::vector<std::string>> relative_components(std::string_view path, std::string_view root,
                                                            PathRules rules);
// The same as a path, under this platform's rules.
std::optional<std::filesystem::path> relative_path_under(const std::filesystem::path &path,
                                                         const std::filesystem::path &root);

// True when `path` lies in `folder` (or is it), both made canonical first; false
// when either cannot be resolved.
bool lies_under(const std::filesystem::path &path, const std::filesystem::path &folder);

// A folder made canonical once, for testing many paths against it as lies_under does
// without resolving the folder again for each of them.
class CanonicalFolder {
public:
  CanonicalFolder(const std::filesystem::path &folder);
  // lies_under(path, folder); false for every path when the folder could not be resolved.
  bool holds(const std::filesystem::path &path) const;

private:
  std::optional<std::filesystem::path> canonical_;
};

// True when one of `folders` holds `path`.
bool lies_in_any(const std::filesystem::path &path, const std::vector<CanonicalFolder> &folders);

// True for an existing regular file (links followed); never throws.
bool is_existing_file(const std::filesystem::path &path);
// True for an existing folder (links followed); never throws.
bool is_existing_folder(const std::filesystem::path &path);

} // namespace nimbrel
