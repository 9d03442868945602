#pragma once

#include <filesystem>
#include <memory>

#include "trial_free_app/common/errors.h"

#include <QString>

class QLockFile;

// One running program per data folder: two programs saving one store would each
// overwrite the other's records.
namespace nimbrel {

inline constexpr char DATA_FOLDER_LOCK_NAME[] = "Tessora_trial.lock";

// Another running program holds the data folder.
class DataFolderInUseError : public RuntimeError {
public:
  using RuntimeError::RuntimeError;
};

// The lock of a data folder, held until this object goes away. The lock of a process
// that is gone is taken over.
class DataFolderLock {
public:
  DataFolderLock();
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock &) = delete;
  DataFolderLock &operator=(const DataFolderLock &) = delete;

  // Takes the lock in `folder`, made first when missing. Throws DataFolderInUseError when a
  // running program holds it, FileSystemError when the lock file cannot be made.
  void take(const std::filesystem::path &folder);

private:
  QString lock_file_name(const std::filesystem::path &folder);

  std::unique_ptr<QLockFile> file_;
  int folder_descriptor_ = -1; // the folder, when it is reached through it (Linux)
};

} // namespace nimbrel
