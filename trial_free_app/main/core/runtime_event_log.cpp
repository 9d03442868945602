#include "trial_free_app/main/core/runtime_event_log.h"

#include <QDateTime>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/leftover_files.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/event_text.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

bool is_latest_result_leftover(const std::string &name) { return temporary_target_name(name) == LATEST_RESULT_NAME; }

} // namespace

fs::path runtime_output_dir() {
  // The chosen folder wins over the platform's own, in the same order as local_data_dir() but with
  // a separate variable, so logs and data can be directed apart.
  if (const std::string chosen = trimmed_environment_value("TESSORA_TRIAL_TEST_DIR"); !chosen.empty())
    return path_from_text(chosen);
  if (IS_MACOS)
    return path_from_text(home_folder()) / "Library" / "Logs" / "Tessora Free";
  if (is_packaged_run())
    return executable_folder();
  return source_root() / "build_trial" / "ui_preview";
}

Json runtime_event_record(const std::string &event, const Json &payload) {
  Json record = Json::object();
  record["schema"] = RUNTIME_EVENT_SCHEMA;
  // Local time to the second without an offset, such as 2024-03-05T14:07:09.
  record["recorded_at"] = QDateTime::currentDateTime().toString("yyyy-MM-dd'T'HH:mm:ss").toStdString();
  record["event"] = event;
  record["app_version"] = APP_VERSION;
  record["computer_name"] = host_name();
  record["platform"] = platform_description();
  record["process_id"] = current_process_id();
  record["executable"] = event_text(path_to_text(executable_path()));
  // A payload that is not an object is replaced by an empty one, so readers can rely on the
  // field's type.
  record["payload"] = payload.is_object() ? payload : Json::object();
  return record;
}

// Fields already in the leading object under these three names are overwritten.
Json exception_fields(std::exception_ptr error, Json leading) {
  const ErrorReport report = describe_exception(error);
  leading["exception_type"] = report.type;
  leading["exception"] = event_text(report.message);
  leading["traceback"] = event_text(report.traceback);
  return leading;
}

void write_runtime_event(const std::string &event, const Json &payload) noexcept {
  // The function is noexcept, so an error leaving this block would terminate the program.
  try {
    const fs::path folder = runtime_output_dir();
    create_folders(folder);
    // One record serves both files, so their times and fields agree.
    const Json record = runtime_event_record(event, payload);
    const std::string line = json_compact(record);
    // The log line goes first, so it is kept even when replacing the latest result fails.
    append_to_file(folder / RUNTIME_LOG_NAME, line + std::string(platform_newline()));
    // Diagnostics: replaced whole, but no event waits on the disk.
    write_file_atomically(folder / LATEST_RESULT_NAME, json_pretty(record), Durability::atomic_only);
  } catch (...) {
    // Writing an event never interrupts the caller.
  }
}

void remove_leftover_event_files() noexcept {
  try {
    // Other runs may write events here at this moment: a second start that another
    // holds the data folder against, or a copy whose log folder the environment makes
    // the same one. A younger temporary file may be theirs, about to be renamed.
    remove_leftover_files(runtime_output_dir(), is_latest_result_leftover, SHARED_FOLDER_LEFTOVER_AGE);
  } catch (...) {
    // A log folder that cannot be found keeps what it holds.
  }
}

} // namespace nimbrel
