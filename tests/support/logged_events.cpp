/*
 * Turns the runtime log in a folder into JSON records, one per non-empty line, so that tests can
 * check what was logged. The filters build on the unfiltered read, so each call opens the file
 * again.
 */
#include "tests/support/logged_events.h"

#include <sstream>

#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"

namespace nimbrel::testing {

std::vector<Json> logged_events(const std::filesystem::path &folder) {
  std::vector<Json> events;
  // A log that cannot be opened reads as empty text, so the loop below adds nothing.
  std::istringstream lines(read_text_file(folder / RUNTIME_LOG_NAME));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty())
      events.push_back(parse_json_text(line));
  return events;
}

std::vector<Json> logged_events(const std::filesystem::path &folder, const std::string &event) {
  std::vector<Json> records;
  // The reference is not const so that matching records can be moved out of the temporary vector.
  for (Json &record : logged_events(folder))
    if (record["event"] == event)
      records.push_back(std::move(record));
  return records;
}

std::vector<std::string> logged_event_names(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (const Json &event : logged_events(folder))
    names.push_back(event["event"].get<std::string>());
  return names;
}

Json logged_payload(const std::filesystem::path &folder, const std::string &event) {
  for (const Json &record : logged_events(folder))
    if (record["event"] == event)
      return record["payload"];
  return nullptr;
}

} // namespace nimbrel::testing
