#include <QDateTime>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/store_document.h"
#include "trial_free_app/main/store/verified_store_bytes.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

struct StoreFile {
  std::string bytes;
  Json store;
};

StoreFile read_store_file(const fs::path &path) {
  StoreFile file;
  file.bytes = read_file_bytes(path);
  file.store = store_from_text(file.bytes);
  return file;
}

bool occupied(const fs::path &path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// "<main>.broken-<yyyyMMdd_HHmmss>", with "-2", "-3", ... when that name is taken.
fs::path broken_copy_path(const fs::path &main_file) {
  fs::path base = main_file;
  base += ".broken-" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss").toStdString();
  fs::path candidate = base;
  for (int number = 2; occupied(candidate); ++number) {
    candidate = base;
    candidate += "-" + std::to_string(number);
  }
  return candidate;
}

// Keeps the unreadable main file aside and puts the last-good bytes in its place, so
// that the saves of this run do not stop at it. The main file name is never left
// empty: the bytes are written and flushed first, and a failed second rename puts the
// unreadable file back.
void restore_main_file(const fs::path &main_file, const std::string &last_good_bytes) noexcept {
  try {
    const fs::path temp = process_temp_path(main_file);
    write_file_synced(temp, last_good_bytes);
    const fs::path aside = broken_copy_path(main_file);
    replace_file(main_file, aside);
    try {
      replace_file(temp, main_file);
    } catch (...) {
      std::error_code ignored;
      fs::rename(aside, main_file, ignored);
      throw;
    }
    remember_verified_store(main_file, last_good_bytes);
  } catch (...) {
    // Loading has succeeded all the same; a save of this run then reports the
    // unreadable main file.
  }
}

[[noreturn]] void fail_load() { std::throw_with_nested(RuntimeError(STORE_LOAD_ERROR_TEXT)); }

Json load_last_good_copy(const fs::path &main_file) {
  const fs::path copy = last_good_store_path(main_file);
  StoreFile file;
  try {
    file = read_store_file(copy);
  } catch (const FileSystemError &) {
    fail_load();
  } catch (const InvalidDataError &) {
    fail_load();
  }
  write_runtime_event("store_last_good_loaded", Json{{"path", event_text(path_to_text(copy))}});
  restore_main_file(main_file, file.bytes);
  return std::move(file.store);
}

void record_main_failure(const fs::path &main_file, const std::exception &error) {
  write_runtime_event("store_load_failed",
                      Json{{"path", event_text(path_to_text(main_file))}, {"exception", event_text(error.what())}});
}

} // namespace

Json load_local_store() {
  const fs::path main_file = local_store_path();
  if (!is_existing_file(main_file))
    return default_store();
  try {
    StoreFile file = read_store_file(main_file);
    remember_verified_store(main_file, std::move(file.bytes));
    return std::move(file.store);
  } catch (const FileSystemError &error) {
    record_main_failure(main_file, error);
  } catch (const InvalidDataError &error) {
    record_main_failure(main_file, error);
  }
  return load_last_good_copy(main_file);
}

} // namespace nimbrel
