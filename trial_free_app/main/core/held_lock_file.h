#pragma once

#include <filesystem>
#include <string_view>

// A lock file held through the system's own lock for as long as this process keeps it:
// an exclusive flock of the open file on POSIX, a handle that lets others at most read
// on Windows. The system lets go of both when the process ends, however it ends, so a
// file that nobody holds is free whatever it contains or however old it is.
namespace nimbrel {

enum class LockAttempt {
  taken,          // this object holds the file now
  held_elsewhere, // another open of the file holds it (another process, or another object here)
  not_a_file      // a folder, a link or a special file stands at the name
};

class HeldLockFile {
public:
  HeldLockFile() = default;
  ~HeldLockFile() { release(); }
  HeldLockFile(const HeldLockFile &) = delete;
  HeldLockFile &operator=(const HeldLockFile &) = delete;

  // Takes the file at `path`, made when missing. What is not a regular file is neither
  // opened for waiting nor followed. Throws FileSystemError, with the system's reason,
  // when the file can be neither opened nor made.
  LockAttempt take(const std::filesystem::path &path);
  // Replaces the content of the held file with `bytes`; throws FileSystemError.
  void write(std::string_view bytes);
  // Removes the file while still holding it, then lets it go; nothing when not held.
  void release();

private:
  std::filesystem::path path_;
  int fd_ = -1; // on Windows a descriptor over the handle
};

} // namespace nimbrel
