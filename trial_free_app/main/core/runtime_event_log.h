#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "trial_free_app/common/json_text.h"

// The program's one diagnostic channel: every event is appended as one compact line
// to the event log and written, indented, as the whole latest-result file.
namespace nimbrel {

inline constexpr char RUNTIME_EVENT_SCHEMA[] = "Tessora.trial.test-log.v1";

// The log folder; not created here.
std::filesystem::path runtime_output_dir();

// The record of one event, built from the clock, host and process at this moment.
Json runtime_event_record(const std::string &event, const Json &payload);

// `leading` followed by the error fields that events carry: `exception_type`,
// `exception` and `traceback`.
Json exception_fields(std::exception_ptr error, Json leading = Json::object());

// Records one event; `payload` is an object of the fields in order. Never throws:
// any failure ends the call quietly.
void write_runtime_event(const std::string &event, const Json &payload = Json::object()) noexcept;

// Removes from the log folder the temporary files of the latest-result file
// (`<latest-result name>.<token>.tmp`) that a killed run left, once they have lain
// there unchanged for SHARED_FOLDER_LEFTOVER_AGE. Never throws.
void remove_leftover_event_files() noexcept;

} // namespace nimbrel
