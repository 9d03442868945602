#pragma once

#include <filesystem>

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

// A folder, a link or a special file stands where the lock file goes.
class LockNameTakenError : public FileSystemError {
public:
  using FileSystemError::FileSystemError;
};

// The lock of a data folder, held until this object goes away. A lock file that no
// running program holds is taken over, whatever it holds.
class DataFolderLock {
public:
  // Takes the lock in `folder`, made first when missing. Throws DataFolderInUseError
  // when a running program holds it, LockNameTakenError when something other than a
  // file stands at its name, FileSystemError when the lock file cannot be made.
  void take(const std::filesystem::path &folder);

private:
  HeldLockFile file_;
};

} // namespace nimbrel
