#include "trial_free_app/common/paths.h"

#include <sys/stat.h>
#include <vector>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

bool is_separator(char c) { return c == '/' || (IS_WINDOWS && c == '\\'); }

// Components of a path, split purely by text; the root (drive and/or leading
// separator) comes first when there is one.
std::vector<std::string> text_components(const fs::path &path) {
  std::vector<std::string> parts;
  const std::string text = lexical_normal_text(path_to_text(path));
  size_t start = 0;
  if (!text.empty() && is_separator(text.front())) {
    parts.emplace_back(1, '/');
    start = 1;
  }
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !is_separator(text[end]))
      ++end;
    if (end > start)
      parts.emplace_back(text, start, end - start);
    start = end + 1;
  }
  if (parts.size() == 1 && parts.front() == ".")
    parts.clear();
  return parts;
}

bool same_component(const std::string &a, const std::string &b) {
  return IS_WINDOWS ? lower_ascii(a) == lower_ascii(b) : a == b;
}

} // namespace

fs::path path_from_text(std::string_view text) {
#ifdef _WIN32
  return fs::u8path(text.begin(), text.end());
#else
  return fs::path(std::string(text));
#endif
}

std::string path_to_text(const fs::path &path) {
#ifdef _WIN32
  const auto utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.native();
#endif
}

QString path_to_qstring(const fs::path &path) { return QString::fromStdString(path_to_text(path)); }

std::string lexical_normal_text(std::string_view text) {
  const char separator = IS_WINDOWS ? '\\' : '/';
  std::string out;
  size_t i = 0;
  if (IS_WINDOWS && text.size() >= 2 && text[1] == ':') { // drive letter
    out.append(text.substr(0, 2));
    i = 2;
  }
  const bool rooted = i < text.size() && is_separator(text[i]);
  if (rooted)
    out += separator;
  const size_t prefix = out.size();
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i]))
      ++i;
    size_t end = i;
    while (end < text.size() && !is_separator(text[end]))
      ++end;
    const std::string_view part = text.substr(i, end - i);
    if (!part.empty() && part != ".") {
      if (out.size() > prefix)
        out += separator;
      out.append(part);
    }
    i = end;
  }
  if (out.empty())
    out = ".";
  return out;
}

fs::path canonical_path(const fs::path &path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error)
    throw FileSystemError(error, path);
  return result;
}

std::optional<int64_t> modification_time_ns(const fs::path &path) {
#ifdef _WIN32
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  if (error)
    return std::nullopt;
  const auto since_epoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
#else
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return std::nullopt;
#ifdef __APPLE__
  const auto &stamp = info.st_mtimespec;
#else
  const auto &stamp = info.st_mtim;
#endif
  return static_cast<int64_t>(stamp.tv_sec) * 1000000000LL + stamp.tv_nsec;
#endif
}

bool same_path_text(const fs::path &a, const fs::path &b) {
  const auto left = text_components(a);
  const auto right = text_components(b);
  if (left.size() != right.size())
    return false;
  for (size_t i = 0; i < left.size(); ++i)
    if (!same_component(left[i], right[i]))
      return false;
  return true;
}

std::optional<fs::path> relative_path_under(const fs::path &path, const fs::path &root) {
  const auto parts = text_components(path);
  const auto root_parts = text_components(root);
  if (parts.size() < root_parts.size())
    return std::nullopt;
  for (size_t i = 0; i < root_parts.size(); ++i)
    if (!same_component(parts[i], root_parts[i]))
      return std::nullopt;
  fs::path relative;
  for (size_t i = root_parts.size(); i < parts.size(); ++i)
    relative /= path_from_text(parts[i]);
  return relative;
}

bool lies_under(const fs::path &path, const fs::path &folder) {
  try {
    return relative_path_under(canonical_path(path), canonical_path(folder)).has_value();
  } catch (const FileSystemError &) {
    return false;
  }
}

bool is_existing_file(const fs::path &path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_existing_folder(const fs::path &path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

} // namespace nimbrel
