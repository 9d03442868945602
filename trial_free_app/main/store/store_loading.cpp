#include <exception>
#include <system_error>

#include <QDateTime>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/leftover_files.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/store_document.h"
#include "trial_free_app/main/store/verified_store_bytes.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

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

// Puts the last-good bytes in the main file's place in one rename, so that the saves
// of this run go through. A main file stands under its name at every instant.
void restore_main_file(const fs::path &main_file, const std::string &last_good_bytes) {
  TemporaryFile temp(main_file, last_good_bytes, Durability::durable);
  temp.rename_onto_target();
  flush_folder(main_file.parent_path());
  remember_verified_store(main_file, last_good_bytes);
}

// Keeps the unreadable main file under a new name beside it. A file of a size that
// reading accepts is copied, so that a main file stands there at every instant. A
// larger one is never copied (the copy of a sparse terabyte would fill the disk): its
// bytes get that second name as a hard link or, where the file system has none, are
// moved there, as what is no regular file (a folder, a FIFO, a link) is. After a move,
// a run that ends before the main file is restored leaves no main file, and the next
// start restores it from the copy.
void keep_aside(const fs::path &main_file) {
  const fs::path aside = broken_copy_path(main_file);
  if (is_regular_file_entry(main_file)) {
    std::error_code error;
    if (fs::file_size(main_file, error) <= STORE_FILE_LIMIT) {
      copy_file_atomically(main_file, aside);
      return;
    }
    fs::create_hard_link(main_file, aside, error);
    if (!error)
      return;
  }
  replace_file(main_file, aside);
}

// Keeps the unreadable main file aside, then restores the main file. When either step
// fails, loading has succeeded all the same: the main file stays as it was, and a save
// of this run then reports it.
void replace_unreadable_main_file(const fs::path &main_file, const std::string &last_good_bytes) noexcept {
  try {
    keep_aside(main_file);
    restore_main_file(main_file, last_good_bytes);
  } catch (...) {
  }
}

// A missing main file is restored from the copy; a failure leaves it missing, and the
// first save of the run writes it.
void restore_missing_main_file(const fs::path &main_file, const std::string &last_good_bytes) noexcept {
  try {
    restore_main_file(main_file, last_good_bytes);
  } catch (...) {
  }
}

// The load error, caused by the copy's failure, which in turn holds the main file's
// failure that led to the copy: both causes reach whoever reports the error.
template <typename Failure> [[noreturn]] void fail_load(const Failure &copy_failure, std::exception_ptr main_failure) {
  try {
    try {
      std::rethrow_exception(main_failure);
    } catch (...) {
      // A new Failure, not a const one: reports name the bare type.
      std::throw_with_nested(Failure(copy_failure));
    }
  } catch (...) {
    std::throw_with_nested(RuntimeError(STORE_LOAD_ERROR_TEXT));
  }
}

void record_last_good_loaded(const fs::path &copy) {
  write_runtime_event("store_last_good_loaded", Json{{"path", event_text(path_to_text(copy))}});
}

Json load_last_good_copy(const fs::path &main_file, std::exception_ptr main_failure) {
  const fs::path copy = last_good_store_path(main_file);
  StoreFile file;
  try {
    file = read_store_file(copy);
  } catch (const FileSystemError &error) {
    fail_load(error, main_failure);
  } catch (const InvalidDataError &error) {
    fail_load(error, main_failure);
  }
  record_last_good_loaded(copy);
  replace_unreadable_main_file(main_file, file.bytes);
  return std::move(file.store.value);
}

// Without a main file, a readable last-good copy holds the library (a run stopped
// before the main file was back in place): it is loaded and the main file restored,
// where the defaults would have overwritten the copy at their first save.
Json load_without_main_file(const fs::path &main_file) {
  const fs::path copy = last_good_store_path(main_file);
  if (!is_existing_file(copy))
    return default_store();
  StoreFile file;
  try {
    file = read_store_file(copy);
  } catch (const FileSystemError &) {
    return default_store();
  } catch (const InvalidDataError &) {
    return default_store();
  }
  record_last_good_loaded(copy);
  restore_missing_main_file(main_file, file.bytes);
  return std::move(file.store.value);
}

void record_main_failure(const fs::path &main_file, const std::exception &error) {
  write_runtime_event("store_load_failed",
                      Json{{"path", event_text(path_to_text(main_file))}, {"exception", event_text(error.what())}});
}

// "<main name>.<token>.tmp", "<copy name>.<token>.tmp" or
// "<main name>.broken-<...>.<token>.tmp" (the copy kept aside while it is written).
bool is_store_temp_name(const std::string &name, const std::string &main_name, const std::string &copy_name) {
  const std::string suffix = TEMPORARY_SUFFIX;
  if (name.size() <= suffix.size() || !ends_with(name, suffix))
    return false;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot + 1 == stem.size())
    return false;
  const std::string target = stem.substr(0, dot);
  return target == main_name || target == copy_name || starts_with(target, main_name + ".broken-");
}

// Temporary files of the store that a killed run left behind. The program holds the
// data folder's lock while it loads, so no other run is writing one. Best effort: a
// folder that cannot be listed keeps them.
void remove_leftover_temp_files(const fs::path &main_file) noexcept {
  try {
    const std::string main_name = path_to_text(main_file.filename());
    const std::string copy_name = path_to_text(last_good_store_path(main_file).filename());
    // The data folder is the user's choice, a link of theirs included.
    const fs::path data_folder = main_file.parent_path();
    remove_leftover_files(
        data_folder, [&](const std::string &name) { return is_store_temp_name(name, main_name, copy_name); }, {},
        FolderDepth::flat, data_folder);
  } catch (...) {
  }
}

} // namespace

Json load_local_store() {
  const fs::path main_file = local_store_path();
  remove_leftover_temp_files(main_file);
  // Whatever stands under the main file's name counts: a folder, a FIFO or a link
  // there is an unreadable main file, never an empty library.
  if (!occupied(main_file))
    return load_without_main_file(main_file);
  std::exception_ptr main_failure;
  try {
    StoreFile file = read_store_file(main_file);
    remember_verified_store(main_file, std::move(file.bytes));
    return std::move(file.store.value);
  } catch (const FileSystemError &error) {
    record_main_failure(main_file, error);
    main_failure = std::current_exception();
  } catch (const InvalidDataError &error) {
    record_main_failure(main_file, error);
    main_failure = std::current_exception();
  }
  return load_last_good_copy(main_file, main_failure);
}

} // namespace nimbrel
