/*
 * Takes path texts apart into a normal-form root and components, and builds joining, comparing and
 * containment on those pieces under whichever rules, Windows or POSIX, the caller passes. This
 * text work never touches the disk and keeps ".." as written. Containment of real folders
 * therefore runs canonical_path on both sides first, which resolves links and "..", and only then
 * compares components. File times and identities come from a separate branch for each platform,
 * both in nanoseconds since 1970. A failed lookup gives nullopt or false, while canonical_path
 * itself throws.
 */
#include "trial_free_app/common/paths.h"

#include <algorithm>
#include <cstddef>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

bool is_separator(char c, PathRules rules) { return c == '/' || (rules == PathRules::windows && c == '\\'); }

char separator_of(PathRules rules) { return rules == PathRules::windows ? '\\' : '/'; }

// A path text taken apart: its root as written in normal form ("/", "C:", "C:\" for
// a drive, "\\server\share", or nothing for a relative path) and its components without
// empty or "." ones.
struct PathPieces {
  std::string root;
  std::vector<std::string> parts;
};

// The component that starts at `at`, which is moved past it and the separators after it.
std::string_view next_component(std::string_view text, size_t &at, PathRules rules) {
  const size_t start = at;
  while (at < text.size() && !is_separator(text[at], rules))
    ++at;
  const std::string_view part = text.substr(start, at - start);
  while (at < text.size() && is_separator(text[at], rules))
    ++at;
  return part;
}

// The root of `text` in normal form; `at` is moved past it.
std::string path_root(std::string_view text, size_t &at, PathRules rules) {
  const char separator = separator_of(rules);
  const auto separator_at = [&](size_t i) { return i < text.size() && is_separator(text[i], rules); };
  std::string root;
  // A drive falls through to the separator step below, which tells "C:\x" (root "C:\") from "C:x"
  // (root "C:", relative to the drive's current folder). A share returns early and its root
  // carries no trailing separator.
  if (rules == PathRules::windows && text.size() >= 2 && text[1] == ':') {
    root.assign(text.substr(0, 2)); // drive letter
    at = 2;
  } else if (rules == PathRules::windows && separator_at(0) && separator_at(1) && !separator_at(2) && text.size() > 2) {
    // A network share: both leading separators, the server and the share name.
    at = 2;
    root.assign(2, separator);
    root.append(next_component(text, at, rules));
    // With "\\server" alone there is no share name to add, so the root stays "\\server".
    if (at < text.size())
      root.append(1, separator).append(next_component(text, at, rules));
    return root;
  }
  // A run of leading separators counts as one, so "//a" under POSIX rules has the root "/".
  if (separator_at(at)) {
    root += separator;
    while (separator_at(at))
      ++at;
  }
  return root;
}

PathPieces path_pieces(std::string_view text, PathRules rules) {
  PathPieces pieces;
  size_t at = 0;
  pieces.root = path_root(text, at, rules);
  // path_root and next_component both stop on a non-separator or at the end, so each pass consumes
  // at least one character. "a//./b/" gives "a" and "b"; ".." is kept, since dropping it with its
  // parent could name another place when the parent is a link.
  while (at < text.size()) {
    const std::string_view part = next_component(text, at, rules);
    if (!part.empty() && part != ".")
      pieces.parts.emplace_back(part);
  }
  return pieces;
}

// The root (when there is one) followed by the components.
std::vector<std::string> text_components(std::string_view text, PathRules rules) {
  // Keeping the root as a component of its own makes "/a" ("/", "a") differ from the relative "a",
  // with no separate check in the comparisons.
  PathPieces pieces = path_pieces(text, rules);
  if (!pieces.root.empty())
    pieces.parts.insert(pieces.parts.begin(), pieces.root);
  return pieces.parts;
}

bool same_component(const std::string &a, const std::string &b, PathRules rules) {
  return rules == PathRules::windows ? lower_ascii(a) == lower_ascii(b) : a == b;
}

} // namespace

fs::path path_from_text(std::string_view text) {
#ifdef _WIN32
  // Windows paths are UTF-16 inside, and a plain char constructor would read the bytes in the
  // active code page, garbling non-ASCII names.
  return fs::u8path(text.begin(), text.end());
#else
  return fs::path(std::string(text));
#endif
}

std::string path_to_text(const fs::path &path) {
#ifdef _WIN32
  // u8string returns std::string in C++17 but std::u8string from C++20 on; copying through
  // iterators compiles with both.
  const auto utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.native();
#endif
}

QString path_to_qstring(const fs::path &path) { return QString::fromStdString(path_to_text(path)); }

std::string lexical_normal_text(std::string_view text, PathRules rules) {
  const PathPieces pieces = path_pieces(text, rules);
  std::string out = pieces.root;
  // After a bare drive ("C:x") no separator follows; after a share name one does.
  const bool separated = out.empty() || is_separator(out.back(), rules) || (out.size() == 2 && out[1] == ':');
  for (size_t i = 0; i < pieces.parts.size(); ++i) {
    if (i > 0 || !separated)
      out += separator_of(rules);
    out += pieces.parts[i];
  }
  return out.empty() ? std::string(".") : out;
}

std::string joined_path_text(std::string_view base, const std::vector<std::string> &parts, PathRules rules) {
  // An empty base gets no separator before the first part, as "" and "x" would otherwise become
  // the rooted "/x". A separator doubled because the base already ends in one is collapsed by the
  // normalization.
  std::string text(base);
  for (const std::string &part : parts)
    text.append(text.empty() ? 0 : 1, separator_of(rules)).append(part);
  return lexical_normal_text(text, rules);
}

fs::path canonical_path(const fs::path &path) {
  std::error_code error;
  // weakly_canonical resolves links in the leading part that exists and normalizes the rest as
  // text, so a path that is yet to be created is accepted too.
  fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error)
    throw FileSystemError(error, path);
  return result;
}

#ifdef _WIN32
namespace {

// The file at `path` opened for its attributes alone, links followed;
// FILE_FLAG_BACKUP_SEMANTICS lets folders open too.
HANDLE open_for_attributes(const fs::path &path) {
  // Sharing read, write and delete lets other processes go on writing, renaming or deleting the
  // file while this handle is open.
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The cast must come before the shift, because shifting a 32-bit DWORD by 32 is undefined. High 1
// and low 5 give 4294967301.
uint64_t joined_halves(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// A file time, in 100 ns steps since 1601-01-01, as ns since the epoch.
int64_t ns_since_epoch(int64_t steps) {
  constexpr int64_t steps_from_1601_to_1970 = 116444736000000000LL;
  // One second after the epoch is 116444736010000000 steps; the difference of 10000000 times 100
  // is 1000000000 ns.
  return (steps - steps_from_1601_to_1970) * 100;
}
int64_t ns_since_epoch(const FILETIME &time) {
  return ns_since_epoch(static_cast<int64_t>(joined_halves(time.dwHighDateTime, time.dwLowDateTime)));
}

} // namespace

std::optional<int64_t> modification_time_ns(const fs::path &path) {
  const HANDLE file = open_for_attributes(path);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  FILETIME written{};
  const BOOL read = ::GetFileTime(file, nullptr, nullptr, &written);
  ::CloseHandle(file);
  if (!read)
    return std::nullopt;
  return ns_since_epoch(written);
}

std::optional<FileIdentity> file_identity(const fs::path &path) {
  const HANDLE file = open_for_attributes(path);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  // The second query is needed for the change time, which BY_HANDLE_FILE_INFORMATION lacks. Both
  // results are combined before the handle is closed, so a failure of either leaks nothing.
  const bool read = ::GetFileInformationByHandle(file, &info) &&
                    ::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof(times));
  ::CloseHandle(file);
  if (!read)
    return std::nullopt;
  return FileIdentity{joined_halves(info.nFileSizeHigh, info.nFileSizeLow), ns_since_epoch(info.ftLastWriteTime),
                      ns_since_epoch(times.ChangeTime.QuadPart), info.dwVolumeSerialNumber,
                      joined_halves(info.nFileIndexHigh, info.nFileIndexLow)};
}
#else
namespace {

int64_t ns_since_epoch(const struct timespec &stamp) {
  return static_cast<int64_t>(stamp.tv_sec) * 1000000000LL + stamp.tv_nsec;
}

} // namespace

std::optional<int64_t> modification_time_ns(const fs::path &path) {
  const auto identity = file_identity(path);
  return identity ? std::optional<int64_t>(identity->modified_ns) : std::nullopt;
}

// stat examines the file without opening it.
std::optional<FileIdentity> file_identity(const fs::path &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return std::nullopt;
#ifdef __APPLE__
  const struct timespec &modified = info.st_mtimespec, &changed = info.st_ctimespec;
#else
  const struct timespec &modified = info.st_mtim, &changed = info.st_ctim;
#endif
  // The change time moves even when a program sets the modification time back after a write, so
  // the two together reveal more than either alone.
  return FileIdentity{static_cast<uintmax_t>(info.st_size), ns_since_epoch(modified), ns_since_epoch(changed),
                      static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}
#endif

std::string FileIdentity::text() const {
  // The numbers contain no spaces, so identities that differ in any field give different texts.
  // Reordering the fields would make new texts mismatch those made earlier.
  return std::to_string(bytes) + ' ' + std::to_string(modified_ns) + ' ' + std::to_string(changed_ns) + ' ' +
         std::to_string(device) + ' ' + std::to_string(file_id);
}

bool same_path_text(std::string_view a, std::string_view b, PathRules rules) {
  const auto left = text_components(a, rules);
  const auto right = text_components(b, rules);
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [rules](const std::string &x, const std::string &y) { return same_component(x, y, rules); });
}

std::optional<std::vector<std::string>> relative_components(std::string_view path, std::string_view root,
                                                            PathRules rules) {
  auto parts = text_components(path, rules);
  const auto root_parts = text_components(root, rules);
  if (parts.size() < root_parts.size())
    return std::nullopt;
  // Whole components are compared, so "/a/bc" is not under "/a/b". "/a/b/c" under "/a" leaves "b"
  // and "c", and equal paths leave an empty list, which still counts as a match. A ".." may be
  // among the returned parts: callers must reject it or pass canonical paths.
  for (size_t i = 0; i < root_parts.size(); ++i)
    if (!same_component(parts[i], root_parts[i], rules))
      return std::nullopt;
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()));
  return parts;
}

std::optional<fs::path> relative_path_under(const fs::path &path, const fs::path &root) {
  const auto parts = relative_components(path_to_text(path), path_to_text(root), NATIVE_PATH_RULES);
  if (!parts)
    return std::nullopt;
  fs::path relative;
  for (const std::string &part : *parts)
    relative /= path_from_text(part);
  return relative;
}

bool lies_under(const fs::path &path, const fs::path &folder) { return CanonicalFolder(folder).holds(path); }

CanonicalFolder::CanonicalFolder(const fs::path &folder) {
  try {
    // The folder is resolved once, so links changed later go unnoticed. If that fails, canonical_
    // stays empty and holds answers false for every path.
    canonical_ = canonical_path(folder);
  } catch (const FileSystemError &) {
  }
}

bool CanonicalFolder::holds(const fs::path &path) const {
  if (!canonical_)
    return false;
  try {
    // The folder itself counts as held, since its relative path is empty but present.
    return relative_path_under(canonical_path(path), *canonical_).has_value();
  } catch (const FileSystemError &) {
    return false;
  }
}

bool lies_in_any(const fs::path &path, const std::vector<CanonicalFolder> &folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const CanonicalFolder &folder) { return folder.holds(path); });
}

bool is_existing_file(const fs::path &path) {
  // The error_code overload turns a missing or unreachable path into false instead of an
  // exception; links are followed.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_existing_folder(const fs::path &path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

} // namespace nimbrel
