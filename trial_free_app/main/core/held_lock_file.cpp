#include "trial_free_app/main/core/held_lock_file.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// A folder, a link or a special file at the name; never throws.
bool is_something_else(const fs::path &path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return fs::exists(status) && !fs::is_regular_file(status);
}

#ifndef _WIN32
// How often a file that a quitting holder removed under this take is opened anew.
constexpr int TAKE_ATTEMPTS = 100;

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the open file `fd` (a link at the name does not).
bool names_open_file(const fs::path &path, int fd) {
  struct stat named {
  }, opened{};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && same_file(named, opened);
}

// An exclusive flock without waiting: false when another open of the file holds one.
bool lock_without_waiting(int fd, const fs::path &path) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno == EWOULDBLOCK)
      return false;
    if (errno != EINTR)
      throw FileSystemError::from_errno(path);
  }
}

// What locking the open file `fd` of `path` came to; nullopt when the file lost its
// name first: a holder removes its file while it still holds it, so a lock granted
// after that is a lock on a file that nobody else will open again.
std::optional<LockAttempt> lock_opened_file(int fd, const fs::path &path) {
  struct stat opened {};
  if (::fstat(fd, &opened) != 0)
    throw FileSystemError::from_errno(path);
  if (!S_ISREG(opened.st_mode))
    return LockAttempt::not_a_file;
  if (!lock_without_waiting(fd, path))
    return LockAttempt::held_elsewhere;
  if (!names_open_file(path, fd))
    return std::nullopt;
  return LockAttempt::taken;
}
#endif

} // namespace

#ifdef _WIN32
LockAttempt HeldLockFile::take(const fs::path &path) {
  release();
  if (is_something_else(path))
    return LockAttempt::not_a_file;
  // Others may at most read the file while this handle is open, and the file goes with
  // the handle, however the program ends. A link at the name is opened itself.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION)
      return LockAttempt::held_elsewhere;
    if (is_something_else(path)) // it took the name since the look above
      return LockAttempt::not_a_file;
    throw FileSystemError(std::error_code(static_cast<int>(error), std::system_category()), path);
  }
  if (!is_regular_file_handle(handle)) {
    ::CloseHandle(handle); // removes the entry that took the name, never what a link leads to
    return LockAttempt::not_a_file;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    throw FileSystemError(std::make_error_code(std::errc::too_many_files_open), path);
  }
  fd_ = fd;
  path_ = path;
  return LockAttempt::taken;
}

void HeldLockFile::write(std::string_view bytes) {
  if (::_chsize_s(fd_, 0) != 0 || ::_lseeki64(fd_, 0, SEEK_SET) != 0)
    throw FileSystemError::from_errno(path_);
  write_all_bytes(fd_, bytes, path_);
}

void HeldLockFile::release() {
  if (fd_ < 0)
    return;
  ::_close(fd_); // closes the handle, and the file goes with it
  fd_ = -1;
}
#else
LockAttempt HeldLockFile::take(const fs::path &path) {
  release();
  for (int attempt = 0; attempt < TAKE_ATTEMPTS; ++attempt) {
    if (is_something_else(path))
      return LockAttempt::not_a_file;
    // Without waiting and without following: nothing that took the name since the look
    // above holds the start or leads elsewhere.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      if (is_something_else(path))
        return LockAttempt::not_a_file;
      throw FileSystemError(std::error_code(error, std::generic_category()), path);
    }
    std::optional<LockAttempt> outcome;
    try {
      outcome = lock_opened_file(fd, path);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (outcome == LockAttempt::taken) {
      fd_ = fd;
      path_ = path;
      return LockAttempt::taken;
    }
    ::close(fd);
    if (outcome)
      return *outcome;
  }
  return LockAttempt::held_elsewhere; // it keeps changing hands
}

void HeldLockFile::write(std::string_view bytes) {
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
    throw FileSystemError::from_errno(path_);
  write_all_bytes(fd_, bytes, path_);
}

void HeldLockFile::release() {
  if (fd_ < 0)
    return;
  // Removed while still held, so whoever opened it meanwhile sees it lose its name and
  // opens anew; a file that another program put at the name is left alone.
  if (names_open_file(path_, fd_))
    ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
}
#endif

} // namespace nimbrel
