#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "trial_free_app/main/core/lock_owner.h"

// A lock file held through the system's own lock for as long as this process keeps it:
// an exclusive flock of the open file on POSIX, a handle that lets others at most read
// on Windows. The system lets go of both when the process ends, however it ends, so a
// file that nobody holds is free whatever it contains or however old it is.
//
// The owner goes only into a file of one name that this take opened for writing and
// holds: a free file at the name that has other names too (a hard link), or that this
// user cannot write (another user's, read-only), is removed from the name once it is
// held, its other names keeping their bytes, and a new file takes the name.
//
// Where the folder's file system gives no locks (POSIX), the file's owner record alone
// decides, as with QLockFile: the file is made exclusively with the record, a record
// that names a running program here or a program on another machine refuses, and any
// other file (empty, garbled, a dead owner's) was left behind and is taken over.
namespace nimbrel {

enum class LockAttempt {
  taken,                   // this object holds the file now
  held_elsewhere,          // another open of the file holds it (another process, or another object here)
  held_on_another_machine, // without locks: the record names a program on another machine
  not_a_file               // a folder, a link or a special file stands at the name
};

class HeldLockFile {
public:
  HeldLockFile() = default;
  ~HeldLockFile() { release(); }
  HeldLockFile(const HeldLockFile &) = delete;
  HeldLockFile &operator=(const HeldLockFile &) = delete;

  // Takes the file at `path`, made when missing, and writes `owner` into it. What is
  // not a regular file is neither opened for waiting nor followed. Throws
  // FileSystemError, with the system's reason, when the file can be neither opened nor
  // made, or the owner cannot be written.
  LockAttempt take(const std::filesystem::path &path, const LockOwner &owner);
  // Removes the file while still holding it, then lets it go; nothing when not held.
  void release();

  // Since the last take: why the file system gave no lock, when the take went by the
  // owner record instead (the system's description).
  const std::optional<std::string> &lockless_reason() const { return lockless_reason_; }
  // Since the last take refused with held_on_another_machine: the record that refused.
  const LockOwner &holder() const { return holder_; }

private:
  // Lets go of what the last take held and forgets what it found.
  void start_take();
  void hold(int fd, const std::filesystem::path &path, const LockOwner &owner);
#ifndef _WIN32
  std::optional<LockAttempt> take_opened(int fd, bool created, bool writable, const std::filesystem::path &path,
                                         const LockOwner &owner);
  std::optional<LockAttempt> take_by_record(int fd, bool created, const std::filesystem::path &path,
                                            const LockOwner &owner);
#endif

  std::filesystem::path path_;
  int fd_ = -1; // on Windows a descriptor over the handle
  std::optional<std::string> lockless_reason_;
  LockOwner holder_;
};

} // namespace nimbrel
