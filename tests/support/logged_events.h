#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "trial_free_app/common/json_text.h"

namespace nimbrel::testing {

// Every record of the event log in `folder`, oldest first; none when there is no log.
std::vector<Json> logged_events(const std::filesystem::path &folder);
// Only the records of `event`, oldest first.
std::vector<Json> logged_events(const std::filesystem::path &folder, const std::string &event);
// Their event names, in order.
std::vector<std::string> logged_event_names(const std::filesystem::path &folder);
// The payload of the first record of `event`; null when there is none.
Json logged_payload(const std::filesystem::path &folder, const std::string &event);

} // namespace nimbrel::testing
