#pragma once

#include <filesystem>
#include <string>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/held_lock_file.h"

// One running program per data folder: two programs saving one store would each
// overwrite the other's records.
namespace nimbrel {

inline constexpr char DATA_FOLDER_LOCK_NAME[] = "Tessora_trial.lock";

// Another running program holds the data folder.
class DataFolderInUseError : public RuntimeError {
public:
  using RuntimeError::RuntimeError;
};

// Where the file system gives no locks: the lock file names a program on another
// machine, which may be running there.
class DataFolderInUseElsewhereError : public DataFolderInUseError {
public:
  DataFolderInUseElsewhereError(const std::filesystem::path &folder, const std::string &host);
  // The other machine's name as the lock file gives it, fit to be shown.
  const std::string &host() const { return host_; }

private:
  std::string host_;
};

// A folder, a link or a special file stands where the lock file goes.
class LockNameTakenError : public FileSystemError {
public:
  using FileSystemError::FileSystemError;
};

// The lock of a data folder, held until this object goes away. A lock file that no
// running program holds is taken over, whatever it holds; where the file system gives
// no locks, the owner written in it decides (held_lock_file.h), and the take logs
// `data_folder_has_no_locks`.
class DataFolderLock {
public:
  // Takes the lock in `folder`, made first when missing. Throws DataFolderInUseError
  // when a running program holds it (DataFolderInUseElsewhereError when the lock file
  // names another machine), LockNameTakenError when something other than a file
  // stands at its name, FileSystemError when the lock file cannot be made.
  void take(const std::filesystem::path &folder);

private:
  HeldLockFile file_;
};

} // namespace nimbrel
