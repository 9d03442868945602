#include "trial_free_app/main/core/held_lock_file.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/running_process.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// How often the name is looked at anew when it changes hands under a take: a holder
// that quits, or a file replaced by a new one.
constexpr int TAKE_ATTEMPTS = 100;

// A folder, a link or a special file at the name; never throws.
bool is_something_else(const fs::path &path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  return fs::exists(status) && !fs::is_regular_file(status);
}

#ifndef _WIN32
// Opens neither wait on a FIFO nor follow a link at the name.
constexpr int OPEN_FLAGS = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
// A record is written whole at once; one still unfinished after this long was cut
// short for good.
constexpr std::chrono::milliseconds UNFINISHED_RECORD_WAIT{100};
// A record is a few short lines; a longer file holds none.
constexpr size_t MAX_RECORD_BYTES = 4096;

// An open file, closed when it goes unless it was handed on.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }
  int hand_on() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the open file `fd` (a link at the name does not).
bool names_open_file(const fs::path &path, int fd) {
  struct stat named {
  }, opened{};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && same_file(named, opened);
}

struct stat status_of(int fd, const fs::path &path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    throw FileSystemError::from_errno(path);
  return status;
}

struct OpenedLockFile {
  int fd = -1;
  bool created = false; // made by this open, exclusively
  bool writable = true;
};

enum class Opening { opened, look_again, not_a_file };

// Opens the file at the name for writing; makes it, exclusively, when it is missing;
// opens it for reading when this user may not write it.
Opening open_lock_file(const fs::path &path, OpenedLockFile &file) {
  file = {::open(path.c_str(), O_RDWR | OPEN_FLAGS), false, true};
  if (file.fd < 0 && errno == ENOENT)
    file = {::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | OPEN_FLAGS, 0666), true, true};
  else if (file.fd < 0 && errno == EACCES)
    file = {::open(path.c_str(), O_RDONLY | OPEN_FLAGS), false, false};
  if (file.fd >= 0)
    return Opening::opened;
  const int error = errno;
  if (error == ENOENT || error == EEXIST) // the name changed hands under the open
    return Opening::look_again;
  if (is_something_else(path))
    return Opening::not_a_file;
  throw FileSystemError(std::error_code(error, std::generic_category()), path);
}

enum class LockCall { locked, held, unsupported };

// An exclusive flock without waiting. `unsupported` when the file system gives no
// locks; `reason` then says why.
LockCall lock_without_waiting(int fd, const fs::path &path, std::string &reason) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
      return LockCall::locked;
    const int error = errno;
    if (error == EWOULDBLOCK)
      return LockCall::held;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP) {
      reason = std::generic_category().message(error);
      return LockCall::unsupported;
    }
    if (error != EINTR)
      throw FileSystemError(std::error_code(error, std::generic_category()), path);
  }
}

// Removes the name from the folder; the file keeps its other names, and a holder of it
// that looks at the name again sees that it lost it.
void remove_name(const fs::path &path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw FileSystemError::from_errno(path);
}

// The owner the open file names; nullopt when it names none.
std::optional<LockOwner> named_owner(int fd, const fs::path &path) {
  std::string bytes(MAX_RECORD_BYTES + 1, '\0');
  ssize_t count = -1;
  do
    count = ::pread(fd, bytes.data(), bytes.size(), 0);
  while (count < 0 && errno == EINTR);
  if (count < 0)
    throw FileSystemError::from_errno(path);
  if (static_cast<size_t>(count) > MAX_RECORD_BYTES)
    return std::nullopt;
  bytes.resize(static_cast<size_t>(count));
  return parse_owner_record(bytes);
}

struct FoundOwner {
  OwnerStanding standing = OwnerStanding::gone;
  LockOwner owner;
};

// The owner that the file `fd` at `path` names, seen from `here`. A file that names
// none may be one whose maker is just writing it: it is read again, through a new open
// (which shows what a network file system's server holds), a moment later. Nullopt
// when the name no longer names the file by then.
std::optional<FoundOwner> owner_of_file(int fd, const fs::path &path, const LockOwner &here) {
  std::optional<LockOwner> named = named_owner(fd, path);
  if (!named) {
    std::this_thread::sleep_for(UNFINISHED_RECORD_WAIT);
    const Descriptor again(::open(path.c_str(), O_RDONLY | OPEN_FLAGS));
    if (again.get() < 0 || !same_file(status_of(again.get(), path), status_of(fd, path)))
      return std::nullopt;
    named = named_owner(again.get(), path);
    if (!named)
      return FoundOwner{};
  }
  return FoundOwner{owner_standing(*named, here, process_runs_program), *named};
}

void write_record(int fd, const LockOwner &owner, const fs::path &path) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
    throw FileSystemError::from_errno(path);
  write_all_bytes(fd, owner_record_text(owner), path);
}
#endif

} // namespace

void HeldLockFile::start_take() {
  release();
  lockless_reason_.reset();
  holder_ = {};
}

#ifdef _WIN32
namespace {

DWORD link_count(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) ? info.nNumberOfLinks : 0;
}

enum class Removal { removed, held };

// A file at the name that this user may not open for writing (read-only, or another
// user's): opened only to remove it, which a holder's handle does not allow, and
// removed when nobody holds it, so that the next look makes a new file there.
Removal remove_unwritable_file(const fs::path &path) {
  const HANDLE handle = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION)
      return Removal::held;
    throw FileSystemError(std::error_code(static_cast<int>(error), std::system_category()), path);
  }
  FILE_BASIC_INFO basic{};
  bool done = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
  if (done && (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    done = ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  done = done && ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (!done)
    throw FileSystemError(std::error_code(static_cast<int>(error), std::system_category()), path);
  return Removal::removed;
}

// A handle on the file at the name that others may at most read, and that takes the
// file with it, however the program ends; INVALID_HANDLE_VALUE with the error.
HANDLE open_lock_handle(const fs::path &path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

} // namespace

LockAttempt HeldLockFile::take(const fs::path &path, const LockOwner &owner) {
  start_take();
  for (int attempt = 0; attempt < TAKE_ATTEMPTS; ++attempt) {
    if (is_something_else(path))
      return LockAttempt::not_a_file;
    const HANDLE handle = open_lock_handle(path);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_SHARING_VIOLATION)
        return LockAttempt::held_elsewhere;
      if (is_something_else(path)) // it took the name since the look above
        return LockAttempt::not_a_file;
      if (error != ERROR_ACCESS_DENIED)
        throw FileSystemError(std::error_code(static_cast<int>(error), std::system_category()), path);
      if (remove_unwritable_file(path) == Removal::held)
        return LockAttempt::held_elsewhere;
      continue;
    }
    if (!is_regular_file_handle(handle)) {
      ::CloseHandle(handle); // removes the entry that took the name, never what a link leads to
      return LockAttempt::not_a_file;
    }
    if (link_count(handle) != 1) {
      ::CloseHandle(handle); // removes this name only: the file keeps its other names and bytes
      continue;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(handle);
      throw FileSystemError(std::make_error_code(std::errc::too_many_files_open), path);
    }
    hold(fd, path, owner);
    return LockAttempt::taken;
  }
  return LockAttempt::held_elsewhere; // it keeps changing hands
}

void HeldLockFile::hold(int fd, const fs::path &path, const LockOwner &owner) {
  fd_ = fd;
  path_ = path;
  try {
    if (::_chsize_s(fd_, 0) != 0 || ::_lseeki64(fd_, 0, SEEK_SET) != 0)
      throw FileSystemError::from_errno(path_);
    write_all_bytes(fd_, owner_record_text(owner), path_);
  } catch (...) {
    release();
    throw;
  }
}

void HeldLockFile::release() {
  if (fd_ < 0)
    return;
  ::_close(fd_); // closes the handle, and the file goes with it
  fd_ = -1;
}
#else
LockAttempt HeldLockFile::take(const fs::path &path, const LockOwner &owner) {
  start_take();
  for (int attempt = 0; attempt < TAKE_ATTEMPTS; ++attempt) {
    if (is_something_else(path))
      return LockAttempt::not_a_file;
    OpenedLockFile opened;
    const Opening opening = open_lock_file(path, opened);
    if (opening == Opening::not_a_file)
      return LockAttempt::not_a_file;
    if (opening == Opening::look_again)
      continue;
    if (const auto outcome = take_opened(opened.fd, opened.created, opened.writable, path, owner))
      return *outcome;
  }
  return LockAttempt::held_elsewhere; // it keeps changing hands
}

// What one open file at the name came to; nullopt when the name is to be looked at
// anew: the file lost its name first (a holder removes its file while it still holds
// it, so a lock granted after that is a lock on a file that nobody else will open
// again), or it was removed from the name here, to be replaced by a new file.
std::optional<LockAttempt> HeldLockFile::take_opened(int fd, bool created, bool writable, const fs::path &path,
                                                     const LockOwner &owner) {
  Descriptor file(fd);
  if (!S_ISREG(status_of(fd, path).st_mode))
    return LockAttempt::not_a_file;
  std::string reason;
  switch (lock_without_waiting(fd, path, reason)) {
  case LockCall::held: return LockAttempt::held_elsewhere;
  case LockCall::unsupported: lockless_reason_ = reason; return take_by_record(file.hand_on(), created, path, owner);
  case LockCall::locked: break;
  }
  if (!names_open_file(path, fd))
    return std::nullopt;
  if (!writable || status_of(fd, path).st_nlink != 1) {
    remove_name(path); // still held, so no other take counts this file its own
    return std::nullopt;
  }
  hold(file.hand_on(), path, owner);
  return LockAttempt::taken;
}

// Without locks: a file this look made exclusively is this take's; any other is judged
// by its record. One that was left behind is removed from the name, if the name still
// names it, and the next look makes a new file. Two takes that find one file left
// behind at the same moment may both remove it; the second removal may then take a
// file that the first take just made, as with QLockFile, whose records these are.
std::optional<LockAttempt> HeldLockFile::take_by_record(int fd, bool created, const fs::path &path,
                                                        const LockOwner &owner) {
  Descriptor file(fd);
  if (created) {
    hold(file.hand_on(), path, owner);
    if (::fsync(fd_) != 0) { // where there are no locks the record must reach the server
      const FileSystemError error = FileSystemError::from_errno(path);
      release();
      throw error;
    }
    return LockAttempt::taken;
  }
  const std::optional<FoundOwner> found = owner_of_file(fd, path, owner);
  if (!found)
    return std::nullopt;
  switch (found->standing) {
  case OwnerStanding::running_here: return LockAttempt::held_elsewhere;
  case OwnerStanding::elsewhere: holder_ = found->owner; return LockAttempt::held_on_another_machine;
  case OwnerStanding::gone: break;
  }
  if (names_open_file(path, fd))
    remove_name(path);
  return std::nullopt;
}

void HeldLockFile::hold(int fd, const fs::path &path, const LockOwner &owner) {
  fd_ = fd;
  path_ = path;
  try {
    write_record(fd_, owner, path_);
  } catch (...) {
    release();
    throw;
  }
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
