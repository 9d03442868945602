#include "trial_free_app/main/core/data_folder_lock.h"

#include <QString>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/runtime_event_log.h"

// The lock is our own rather than a QLockFile: QLockFile judges a lock file by the
// owner written in it, so one left empty or garbled by a start that was killed (or
// by a power cut) refused every later start; on POSIX it creates the file before it
// locks it, so a taker can remove a file that is just being made; and its unlock
// removes whatever stands at the name, even another program's file. Here the
// system's own lock decides (held_lock_file.h), and the owner record only where the
// file system gives no locks.
namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// A text of a lock file as the program shows it: ill-formed UTF-8 replaced, and no
// longer than an error text quotes.
std::string shown_text(const std::string &text) {
  return QString::fromStdString(text).left(static_cast<qsizetype>(MAX_QUOTED_CHARACTERS)).toStdString();
}

} // namespace

DataFolderInUseElsewhereError::DataFolderInUseElsewhereError(const fs::path &folder, const std::string &host)
    : DataFolderInUseError("Nimbrel Free 已在執行：" + path_to_text(folder) + "（" + shown_text(host) + "）"),
      host_(shown_text(host)) {}

void DataFolderLock::take(const fs::path &folder) {
  create_folders(folder);
  const fs::path path = folder / DATA_FOLDER_LOCK_NAME;
  const LockAttempt attempt = file_.take(path, this_lock_owner());
  if (const auto &reason = file_.lockless_reason())
    write_runtime_event("data_folder_has_no_locks",
                        Json{{"lock_file", event_text(path_to_text(path))}, {"reason", event_text(*reason)}});
  switch (attempt) {
  case LockAttempt::held_elsewhere: throw DataFolderInUseError("Nimbrel Free 已在執行：" + path_to_text(folder));
  case LockAttempt::held_on_another_machine: throw DataFolderInUseElsewhereError(folder, file_.holder().host);
  case LockAttempt::not_a_file: throw LockNameTakenError("not a regular file", path);
  case LockAttempt::taken: break;
  }
}

} // namespace nimbrel
