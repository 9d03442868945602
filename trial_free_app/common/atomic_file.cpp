/*
 * Reads, compares, writes, replaces and copies whole files over a thin layer of POSIX or Windows
 * descriptor calls. A replacement is prepared in a temporary file beside the target, flushed if it
 * must be durable, and renamed over the target, after which a durable one also flushes the folder.
 * Failed system calls become a FileSystemError naming the path, while clean-up after a failure and
 * the folder flush ignore their own errors.
 */
#include "trial_free_app/common/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
// _O_BINARY turns off newline translation; without it the C runtime would write each LF as CR LF
// and the file would differ from the bytes passed in.
int open_file(const fs::path &path, int flags) { return ::_wopen(path.c_str(), flags | _O_BINARY, 0666); }
int write_some(int fd, const char *data, size_t size) { return ::_write(fd, data, static_cast<unsigned>(size)); }
int read_some(int fd, char *data, size_t size) { return ::_read(fd, data, static_cast<unsigned>(size)); }
int sync_file(int fd) { return ::_commit(fd); }
int close_file(int fd) { return ::_close(fd); }
#else
// O_CLOEXEC keeps the descriptor from being inherited by a program this process starts. The umask
// narrows 0666, which matters only when O_CREAT makes the file.
int open_file(const fs::path &path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); }
ssize_t write_some(int fd, const char *data, size_t size) { return ::write(fd, data, size); }
ssize_t read_some(int fd, char *data, size_t size) { return ::read(fd, data, size); }
int sync_file(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
#endif

// Closes the descriptor on every path out of a scope.
class FileDescriptor {
public:
  FileDescriptor(const fs::path &path, int flags) : fd_(open_file(path, flags)), path_(path) {
    if (fd_ < 0)
      throw FileSystemError::from_errno(path_);
  }
  // A close error is dropped here, as a destructor cannot report it. Writers therefore call
  // close() on success, so that a late write error is still seen.
  ~FileDescriptor() {
    if (fd_ >= 0)
      close_file(fd_);
  }
  FileDescriptor(FileDescriptor &&other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;

  int get() const { return fd_; }
  void close() {
    const int fd = fd_;
    // Ownership is given up before closing: if a failed close throws, the destructor does not
    // close the same number again.
    fd_ = -1;
    if (close_file(fd) != 0)
      throw FileSystemError::from_errno(path_);
  }

private:
  int fd_;
  fs::path path_;
};

// Writes all of `bytes`, resuming after short writes and interruptions.
void write_all(int fd, std::string_view bytes, const fs::path &path) {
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

void throw_if(const std::error_code &error, const fs::path &path) {
  if (error)
    throw FileSystemError(error, path);
}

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
  // _commit needs a descriptor with write access; fsync accepts a read-only one, which also suits
  // a copy whose permissions forbid writing.
  FileDescriptor file(path, IS_WINDOWS ? O_RDWR : O_RDONLY);
  if (sync_file(file.get()) != 0)
    throw FileSystemError::from_errno(path);
  file.close();
}

// Opens a file for reading; a folder is an error, as reading it is elsewhere.
FileDescriptor open_for_reading(const fs::path &path) {
  std::error_code error;
  // POSIX lets a folder be opened read-only and fails only at the read, so this check comes first.
  // Its own error is ignored: a missing path goes on to the open, which reports it.
  if (fs::is_directory(path, error))
    throw FileSystemError(std::make_error_code(std::errc::is_a_directory), path);
  return FileDescriptor(path, O_RDONLY);
}

// Reads up to `size` bytes, resuming after interruptions; 0 at the end of the file.
size_t read_piece(int fd, char *data, size_t size, const fs::path &path) {
  for (;;) {
    const auto count = read_some(fd, data, size);
    if (count >= 0)
      return static_cast<size_t>(count);
    if (errno != EINTR)
      throw FileSystemError::from_errno(path);
  }
}

constexpr size_t READ_PIECE_SIZE = 65536;

} // namespace

std::string read_file_bytes(const fs::path &path) {
  FileDescriptor file = open_for_reading(path);
  std::string bytes;
  std::error_code error;
  // The size is only a hint for reserving memory. The loop reads to the real end of the file, so a
  // failed or outdated size does not change the result.
  const auto expected = fs::file_size(path, error);
  if (!error)
    bytes.reserve(static_cast<size_t>(expected));
  char buffer[READ_PIECE_SIZE];
  while (const size_t count = read_piece(file.get(), buffer, sizeof buffer, path))
    bytes.append(buffer, count);
  return bytes;
}

bool file_holds_bytes(const fs::path &path, std::string_view bytes) {
  FileDescriptor file = open_for_reading(path);
  char buffer[READ_PIECE_SIZE];
  while (const size_t count = read_piece(file.get(), buffer, sizeof buffer, path)) {
    // The length test comes first and keeps memcmp inside `bytes`. A file "abc" against "ab" stops
    // here since 3 > 2; a file "ab" against "abc" leaves "c", and the final empty test gives
    // false.
    if (count > bytes.size() || std::memcmp(buffer, bytes.data(), count) != 0)
      return false;
    bytes.remove_prefix(count);
  }
  return bytes.empty();
}

namespace {

void write_file(const fs::path &path, std::string_view bytes, Durability durability) {
  FileDescriptor file(path, O_WRONLY | O_CREAT | O_TRUNC);
  write_all(file.get(), bytes, path);
  if (durability == Durability::durable && sync_file(file.get()) != 0)
    throw FileSystemError::from_errno(path);
  file.close();
}

} // namespace

void write_file_synced(const fs::path &path, std::string_view bytes) { write_file(path, bytes, Durability::durable); }

void append_to_file(const fs::path &path, std::string_view bytes) {
  FileDescriptor file(path, O_WRONLY | O_CREAT | O_APPEND);
  write_all(file.get(), bytes, path);
  file.close();
}

void flush_folder(const fs::path &folder) {
#ifndef _WIN32
  // The parent path of a bare name such as "data.json" is empty and means the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return; // the rename itself succeeded; a folder that cannot be opened is not fatal
  ::fsync(fd);
  ::close(fd);
#else
  (void)folder; // NTFS journals the rename itself
#endif
}

void replace_file(const fs::path &from, const fs::path &to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error)
    throw FileSystemError(error, to);
  flush_folder(to.parent_path());
}

fs::path process_temp_path(const fs::path &target) {
  fs::path temp = target;
  // Staying in the target's folder keeps the later rename within one folder. With process id 42,
  // "a.json" gives "a.json.42.tmp".
  temp += "." + std::to_string(current_process_id()) + ".tmp";
  return temp;
}

TemporaryFile::TemporaryFile(const fs::path &target, std::string_view bytes, Durability durability)
    : target_(target), path_(process_temp_path(target)) {
  // The destructor does not run when the constructor throws, so the clean-up has to happen here.
  // symlink_status does not follow links, so a link or folder already at that name stays.
  try {
    write_file(path_, bytes, durability);
  } catch (const FileSystemError &) {
    // Remove only a file that the failed write made or emptied, never what blocked it.
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(path_, ignored)))
      fs::remove(path_, ignored);
    throw;
  }
}

TemporaryFile::~TemporaryFile() {
  if (pending_) {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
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

void write_file_atomically(const fs::path &target, std::string_view bytes, Durability durability) {
  TemporaryFile temp(target, bytes, durability);
  temp.rename_onto_target();
  if (durability == Durability::durable)
    flush_folder(target.parent_path());
}

void copy_file_atomically(const fs::path &source, const fs::path &target) {
  const fs::path temp = process_temp_path(target);
  try {
    std::error_code error;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, error);
    throw_if(error, temp);
    const fs::file_status status = fs::status(source, error);
    throw_if(error, source);
    fs::permissions(temp, status.permissions(), error);
    throw_if(error, temp);
    // Times are set after the content, since writing would move the modification time, and before
    // the flush, which then covers them.
    copy_file_times(source, temp);
    flush_to_disk(temp);
    replace_file(temp, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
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
