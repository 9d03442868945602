#include "trial_free_app/main/core/data_folder_lock.h"

#include <string>

#include <QSysInfo>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"

// The lock is our own rather than a QLockFile: QLockFile judges a lock file by the
// owner written in it, so one left empty or garbled by a start that was killed (or
// by a power cut) refused every later start; on POSIX it creates the file before it
// locks it, so a taker can remove a file that is just being made; and its unlock
// removes whatever stands at the name, even another program's file. Here the
// system's own lock alone decides (held_lock_file.h).
namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// The owner in the layout of QLockFile (process id, program name, host, machine and
// boot ids, one a line), so that a version of this program that locks with QLockFile
// sees a running owner.
std::string lock_owner_record() {
  const fs::path program = executable_path();
  const fs::path name = IS_WINDOWS ? program.stem() : program.filename();
  return std::to_string(current_process_id()) + "\n" + path_to_text(name) + "\n" + host_name() + "\n" +
         QSysInfo::machineUniqueId().toStdString() + "\n" + QSysInfo::bootUniqueId().toStdString() + "\n";
}

} // namespace

void DataFolderLock::take(const fs::path &folder) {
  create_folders(folder);
  const fs::path path = folder / DATA_FOLDER_LOCK_NAME;
  switch (file_.take(path)) {
  case LockAttempt::held_elsewhere: throw DataFolderInUseError("Nimbrel Free 已在執行：" + path_to_text(folder));
  case LockAttempt::not_a_file: throw LockNameTakenError("not a regular file", path);
  case LockAttempt::taken: break;
  }
  try {
    file_.write(lock_owner_record());
  } catch (...) {
    file_.release();
    throw;
  }
}

} // namespace nimbrel
