#include "trial_free_app/main/store/managed_audio_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QString>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

void throw_if(const std::error_code &error, const fs::path &path) {
  if (error)
    throw FileSystemError(error, path);
}

// The source's access and modification times, to the nanosecond where the platform
// keeps them.
void copy_file_times(const fs::path &from, const fs::path &to) {
#ifdef _WIN32
  std::error_code error;
  const auto modified = fs::last_write_time(from, error);
  throw_if(error, from);
  fs::last_write_time(to, modified, error);
  throw_if(error, to);
#else
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0)
    throw FileSystemError::from_errno(from);
#ifdef __APPLE__
  const struct timespec times[2] = {info.st_atimespec, info.st_mtimespec};
#else
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
#endif
  if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
    throw FileSystemError::from_errno(to);
#endif
}

void flush_to_disk(const fs::path &path) {
#ifdef _WIN32
  const int fd = ::_wopen(path.c_str(), _O_RDWR | _O_BINARY);
  const bool flushed = fd >= 0 && ::_commit(fd) == 0;
  if (fd >= 0)
    ::_close(fd);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0)
    ::close(fd);
#endif
  if (!flushed)
    throw FileSystemError::from_errno(path);
}

void copy_into_place(const fs::path &source, const fs::path &target) {
  const fs::path temp = process_temp_path(target);
  try {
    std::error_code error;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, error);
    throw_if(error, temp);
    const fs::file_status status = fs::status(source, error);
    throw_if(error, source);
    fs::permissions(temp, status.permissions(), error);
    throw_if(error, temp);
    copy_file_times(source, temp);
    flush_to_disk(temp);
    replace_file(temp, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
}

uintmax_t file_size_of(const fs::path &path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  throw_if(error, path);
  return size;
}

} // namespace

std::string managed_copy_suffix(const fs::path &file_path) {
  const std::string name = path_to_text(file_path.filename());
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return ".bin";
  return QString::fromStdString(name.substr(dot)).toLower().toStdString();
}

std::optional<fs::path> local_audio_source_path(const fs::path &file_path) {
  if (file_path.empty())
    return std::nullopt;
  const fs::path source = lexically_normal_path(path_to_text(file_path));
  if (!is_existing_file(source))
    return std::nullopt;
  const fs::path folder = audio_source_dir();
  create_folders(folder);
  const fs::path target = folder / path_from_text(audio_cache_token(source) + managed_copy_suffix(source));
  try {
    const uintmax_t size = file_size_of(source);
    if (is_existing_file(target) && file_size_of(target) == size)
      return target;
    copy_into_place(source, target);
    return target;
  } catch (const FileSystemError &) {
    return source;
  }
}

} // namespace nimbrel
