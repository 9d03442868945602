#include "trial_free_app/main/core/data_folder_lock.h"

#include <system_error>

#include <QFile>
#include <QLockFile>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// Refuses what a lock file's owner could not be read from without waiting for ever
// (a FIFO) or through a link: only a regular file or nothing may stand there.
void check_lock_place(const fs::path &path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw FileSystemError("not a regular file", path);
}

} // namespace

DataFolderLock::DataFolderLock() = default;

DataFolderLock::~DataFolderLock() {
  file_.reset();
#ifdef __linux__
  if (folder_descriptor_ >= 0)
    ::close(folder_descriptor_);
#endif
}

// Qt names files by text. A folder name whose bytes are not UTF-8 (Linux) has no
// such text, so the lock is reached through an open descriptor of the folder.
QString DataFolderLock::lock_file_name(const fs::path &folder) {
  const QString text = path_to_qstring(folder / DATA_FOLDER_LOCK_NAME);
#ifdef __linux__
  if (QFile::encodeName(text).toStdString() != (folder / DATA_FOLDER_LOCK_NAME).native()) {
    folder_descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_descriptor_ < 0)
      throw FileSystemError::from_errno(folder);
    return QString("/proc/self/fd/%1/%2").arg(folder_descriptor_).arg(DATA_FOLDER_LOCK_NAME);
  }
#endif
  return text;
}

void DataFolderLock::take(const fs::path &folder) {
  create_folders(folder);
  const fs::path path = folder / DATA_FOLDER_LOCK_NAME;
  check_lock_place(path);
  auto file = std::make_unique<QLockFile>(lock_file_name(folder));
  file->setStaleLockTime(0); // held for the whole run: only a holder that is gone makes it stale
  if (!file->tryLock(0)) {
    if (file->error() == QLockFile::LockFailedError)
      throw DataFolderInUseError("Nimbrel Free 已在執行：" + path_to_text(folder));
    throw FileSystemError("cannot create the lock file", path);
  }
  file_ = std::move(file);
}

} // namespace nimbrel
