#include "trial_free_app/common/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// How a file is opened. No way waits (a FIFO) or is led elsewhere (a link at the
// name): an existing file must be a regular file, and a new one is made anew.
enum class OpenMode {
  read,      // an existing file
  replace,   // an existing file emptied, or a new one
  append,    // an existing file or a new one, written at its end
  create_new // a new file only; any entry of that name is an error
};

const char NOT_REGULAR[] = "not a regular file";

#ifdef _WIN32
std::error_code last_error() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

HANDLE create_handle(const fs::path &path, OpenMode mode) {
  const DWORD access = mode == OpenMode::read     ? GENERIC_READ
                       : mode == OpenMode::append ? FILE_APPEND_DATA
                                                  : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == OpenMode::read         ? OPEN_EXISTING
                            : mode == OpenMode::create_new ? CREATE_NEW
                                                           : OPEN_ALWAYS;
  // A link at the name is opened itself, and then refused as a reparse point.
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A descriptor, or -1 with `error` set (`not_regular` for what is no regular file).
int open_file(const fs::path &path, OpenMode mode, std::error_code &error, bool &not_regular) {
  const HANDLE handle = create_handle(path, mode);
  if (handle == INVALID_HANDLE_VALUE) {
    error = last_error();
    return -1;
  }
  not_regular = !is_regular_file_handle(handle);
  if (not_regular || (mode == OpenMode::replace && !::SetEndOfFile(handle))) {
    error = not_regular ? std::make_error_code(std::errc::invalid_argument) : last_error();
    ::CloseHandle(handle);
    return -1;
  }
  const int flags = _O_BINARY | (mode == OpenMode::read ? _O_RDONLY : mode == OpenMode::append ? _O_APPEND : 0);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    error = std::make_error_code(std::errc::too_many_files_open);
    ::CloseHandle(handle);
  }
  return fd;
}
bool is_name_taken(const std::error_code &error) {
  return error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS;
}
int write_some(int fd, const char *data, size_t size) { return ::_write(fd, data, static_cast<unsigned>(size)); }
int read_some(int fd, char *data, size_t size) { return ::_read(fd, data, static_cast<unsigned>(size)); }
int sync_file(int fd) { return ::_commit(fd); }
int close_file(int fd) { return ::_close(fd); }
int64_t file_size_of(int fd) { return ::_filelengthi64(fd); }
#else
int open_flags(OpenMode mode) {
  switch (mode) {
  case OpenMode::read: return O_RDONLY;
  case OpenMode::replace: return O_WRONLY | O_CREAT | O_TRUNC;
  case OpenMode::append: return O_WRONLY | O_CREAT | O_APPEND;
  case OpenMode::create_new: break;
  }
  return O_WRONLY | O_CREAT | O_EXCL;
}

// O_NONBLOCK: a FIFO opens at once (or fails) instead of waiting for its other end;
// O_NOFOLLOW: a link at the name is not followed. fstat then refuses all but a
// regular file, for which the descriptor blocks again as usual. O_TRUNC is harmless
// before the check: it empties nothing but a regular file.
int open_file(const fs::path &path, OpenMode mode, std::error_code &error, bool &not_regular) {
  const int fd = ::open(path.c_str(), open_flags(mode) | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return -1;
  }
  struct stat info {};
  const bool examined = ::fstat(fd, &info) == 0;
  not_regular = examined && !S_ISREG(info.st_mode);
  if (!examined || not_regular || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = std::error_code(examined && S_ISDIR(info.st_mode) ? EISDIR
                            : not_regular                     ? EINVAL
                                                              : errno,
                            std::generic_category());
    ::close(fd);
    return -1;
  }
  return fd;
}
bool is_name_taken(const std::error_code &error) { return error == std::errc::file_exists; }
ssize_t write_some(int fd, const char *data, size_t size) { return ::write(fd, data, size); }
ssize_t read_some(int fd, char *data, size_t size) { return ::read(fd, data, size); }
int sync_file(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
int64_t file_size_of(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}
#endif

// Closes the descriptor on every path out of a scope.
class FileDescriptor {
public:
  // An open descriptor of `path`; throws FileSystemError when it cannot be opened.
  FileDescriptor(const fs::path &path, OpenMode mode) : path_(path) {
    std::error_code error;
    bool not_regular = false;
    fd_ = open_file(path, mode, error, not_regular);
    if (fd_ < 0 && not_regular && error != std::errc::is_a_directory)
      throw FileSystemError(NOT_REGULAR, path);
    if (fd_ < 0)
      throw FileSystemError(error, path);
  }
  // Adopts a descriptor that is open already.
  FileDescriptor(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      close_file(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;

  int get() const { return fd_; }
  const fs::path &path() const { return path_; }
  void sync() const {
    if (sync_file(fd_) != 0)
      throw FileSystemError::from_errno(path_);
  }
  void close() {
    const int fd = fd_;
    fd_ = -1;
    if (close_file(fd) != 0)
      throw FileSystemError::from_errno(path_);
  }

private:
  int fd_;
  fs::path path_;
};

void write_all(const FileDescriptor &file, std::string_view bytes) { write_all_bytes(file.get(), bytes, file.path()); }

// Reads up to `size` bytes, resuming after interruptions; 0 at the end of the file.
size_t read_piece(const FileDescriptor &file, char *data, size_t size) {
  for (;;) {
    const auto count = read_some(file.get(), data, size);
    if (count >= 0)
      return static_cast<size_t>(count);
    if (errno != EINTR)
      throw FileSystemError::from_errno(file.path());
  }
}

constexpr size_t READ_PIECE_SIZE = 65536;
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

// A new file at `name_for(token)`; a name that is taken (whatever stands there) is
// passed over for a new random token.
FileDescriptor create_new_file(const std::function<fs::path(std::string_view)> &name_for) {
  for (int attempt = 1;; ++attempt) {
    const fs::path path = name_for(temporary_token(attempt));
    std::error_code error;
    bool not_regular = false;
    const int fd = open_file(path, OpenMode::create_new, error, not_regular);
    if (fd >= 0)
      return FileDescriptor(fd, path);
    if (!is_name_taken(error) || attempt == TEMPORARY_NAME_ATTEMPTS)
      throw FileSystemError(error, path);
  }
}

// A new file `<target>.<token><suffix>` beside the target.
FileDescriptor create_temporary(const fs::path &target, std::string_view suffix) {
  return create_new_file([&](std::string_view token) { return temporary_path(target, token, suffix); });
}

void remove_quietly(const fs::path &path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The permissions and the access and modification times (to the nanosecond where the
// platform keeps them) of the open source, set on the open copy.
void copy_file_metadata(const FileDescriptor &source, const FileDescriptor &copy) {
#ifdef _WIN32
  std::error_code error;
  const fs::file_status status = fs::status(source.path(), error);
  if (!error)
    fs::permissions(copy.path(), status.permissions(), error);
  const auto modified = error ? fs::file_time_type() : fs::last_write_time(source.path(), error);
  if (!error)
    fs::last_write_time(copy.path(), modified, error);
  if (error)
    throw FileSystemError(error, copy.path());
#else
  struct stat info {};
  if (::fstat(source.get(), &info) != 0)
    throw FileSystemError::from_errno(source.path());
#ifdef __APPLE__
  const struct timespec times[2] = {info.st_atimespec, info.st_mtimespec};
#else
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
#endif
  if (::fchmod(copy.get(), info.st_mode & 07777) != 0 || ::futimens(copy.get(), times) != 0)
    throw FileSystemError::from_errno(copy.path());
#endif
}

} // namespace

void write_all_bytes(int fd, std::string_view bytes, const fs::path &path) {
  while (!bytes.empty()) {
    const auto count = write_some(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw FileSystemError::from_errno(path);
    }
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

#ifdef _WIN32
bool is_regular_file_handle(void *handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}
#endif

// The size a file reports only guides the first reservation, up to a bound: a
// sparse file of a terabyte reports what no memory holds, and a file can shrink
// while it is read. Past the bound the text grows with the bytes that arrive.
std::string read_file_bytes(const fs::path &path, size_t limit) {
  constexpr uint64_t FIRST_RESERVATION_BOUND = 16 * 1024 * 1024;
  const auto too_large = [&] {
    return InvalidDataError("larger than " + std::to_string(limit) + " bytes: '" + path_to_text(path) + "'");
  };
  const FileDescriptor file(path, OpenMode::read);
  const int64_t size = file_size_of(file.get());
  if (size > 0 && static_cast<uint64_t>(size) > limit)
    throw too_large();
  std::string bytes;
  if (size > 0)
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), FIRST_RESERVATION_BOUND)));
  char buffer[READ_PIECE_SIZE];
  while (const size_t count = read_piece(file, buffer, sizeof buffer)) {
    if (count > limit - bytes.size())
      throw too_large();
    bytes.append(buffer, count);
  }
  return bytes;
}

bool file_holds_bytes(const fs::path &path, std::string_view bytes) {
  const FileDescriptor file(path, OpenMode::read);
  char buffer[READ_PIECE_SIZE];
  while (const size_t count = read_piece(file, buffer, sizeof buffer)) {
    if (count > bytes.size() || std::memcmp(buffer, bytes.data(), count) != 0)
      return false;
    bytes.remove_prefix(count);
  }
  return bytes.empty();
}

void write_file_synced(const fs::path &path, std::string_view bytes) {
  FileDescriptor file(path, OpenMode::replace);
  write_all(file, bytes);
  file.sync();
  file.close();
}

void append_to_file(const fs::path &path, std::string_view bytes) {
  FileDescriptor file(path, OpenMode::append);
  write_all(file, bytes);
  file.close();
}

bool is_regular_file_entry(const fs::path &path) {
  std::error_code error;
  return fs::is_regular_file(fs::symlink_status(path, error));
}

void flush_folder(const fs::path &folder) {
#ifndef _WIN32
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return; // the rename itself succeeded; a folder that cannot be opened is not fatal
  ::fsync(fd);
  ::close(fd);
#else
  (void)folder;
#endif
}

void replace_file(const fs::path &from, const fs::path &to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error)
    throw FileSystemError(error, to);
  flush_folder(to.parent_path());
}

fs::path create_empty_temporary_file(const std::function<fs::path(std::string_view)> &name_for) {
  FileDescriptor file = create_new_file(name_for);
  const fs::path path = file.path();
  try {
    file.close();
  } catch (...) {
    remove_quietly(path);
    throw;
  }
  return path;
}

TemporaryFile::TemporaryFile(const fs::path &target, std::string_view bytes, Durability durability,
                             std::string_view suffix)
    : target_(target) {
  FileDescriptor file = create_temporary(target, suffix);
  path_ = file.path();
  try {
    write_all(file, bytes);
    if (durability == Durability::durable)
      file.sync();
    file.close();
  } catch (...) {
    remove_quietly(path_); // the file this object made, never another
    throw;
  }
}

TemporaryFile::~TemporaryFile() {
  if (pending_)
    remove_quietly(path_);
}

void TemporaryFile::rename_onto_target() {
  std::error_code error;
  fs::rename(path_, target_, error);
  if (error)
    throw FileSystemError(error, target_);
  // Cleared only after success, so that after a failed rename the destructor still removes the
  // temporary file.
  pending_ = false;
}

void write_file_atomically(const fs::path &target, std::string_view bytes, Durability durability,
                           std::string_view suffix) {
  TemporaryFile temp(target, bytes, durability, suffix);
  temp.rename_onto_target();
  if (durability == Durability::durable)
    flush_folder(target.parent_path());
}

void copy_file_atomically(const fs::path &source, const fs::path &target) {
  const FileDescriptor from(source, OpenMode::read);
  FileDescriptor copy = create_temporary(target, TEMPORARY_SUFFIX);
  try {
    char buffer[READ_PIECE_SIZE];
    while (const size_t count = read_piece(from, buffer, sizeof buffer))
      write_all(copy, std::string_view(buffer, count));
#ifdef _WIN32
    copy.sync();
    copy.close();
    copy_file_metadata(from, copy); // by path: Windows sets them on a closed file
#else
    copy_file_metadata(from, copy);
    copy.sync();
    copy.close();
#endif
    replace_file(copy.path(), target);
  } catch (...) {
    remove_quietly(copy.path());
    throw;
  }
}

void create_folders(const fs::path &folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw FileSystemError(error, folder);
  // A second test on the path itself, so that success means a folder is really there and not, say,
  // a regular file.
  if (!fs::is_directory(folder, error))
    throw FileSystemError(std::make_error_code(std::errc::not_a_directory), folder);
}

} // namespace nimbrel
