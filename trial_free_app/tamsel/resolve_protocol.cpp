/*
 * Works out where the bridge folder lies, whether a state document can be worked with, which file
 * names it asks for and how a request is laid out. Nothing is kept between calls: the answers come
 * from the arguments, and for the folder also from the environment. File names from a state are
 * checked before they are handed on, and an unusable one falls back to a default instead of
 * raising an error.
 */
#include "trial_free_app/tamsel/resolve_protocol.h"

#include <set>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// The variable's value, "" when it is absent.
std::string environment_text(const char *name) { return environment_value(name).value_or(""); }

// A list that is absent or not an array gives the empty set, which cannot equal the expected one,
// so such a state ends up incompatible without an error.
std::set<std::string> supported_commands(const BackendState &state) {
  std::set<std::string> names;
  const Json *commands = member(state, "supported_commands");
  if (commands != nullptr && commands->is_array())
    for (const Json &name : *commands)
      names.insert(text_form(name));
  return names;
}

// On Windows a colon counts too, because "C:x" refers to a drive; elsewhere backslash and colon
// are ordinary characters of a name.
bool is_separator(char c) { return c == '/' || (IS_WINDOWS && (c == '\\' || c == ':')); }

// A name that stays directly in the bridge folder and is not the state file.
bool is_plain_file_name(const std::string &name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name)
    if (is_separator(c) || c == '\0')
      return false;
  // Under the state file's name, a request would overwrite the very state that execute reads.
  return !same_path_text(path_from_text(name), path_from_text(STATE_FILE_NAME));
}

std::string requested_name(const BackendState &state, const char *key, const char *default_name) {
  const std::string name = text_form(member(state, key));
  return is_plain_file_name(name) ? name : default_name;
}

} // namespace

fs::path bridge_state_dir(PlatformKind platform) {
  if (platform == PlatformKind::macos)
    return path_from_text(home_folder()) / "Library" / "Application Support" / "Tessora Free" / "resolve_bridge";
  std::string root = environment_text("LOCALAPPDATA");
  if (root.empty())
    root = environment_text("TEMP");
  if (!root.empty())
    return path_from_text(root) / "Tessora";
  if (platform == PlatformKind::windows)
    return fs::path(".") / "Tessora";
  return path_from_text(home_folder()) / ".local" / "share" / "Tessora";
}

bool is_ready_state(const BackendState &state) { return is_set(member(state, "ok")); }

bool is_compatible_state(const BackendState &state) {
  const auto version = read_integer(member(state, "probe_version"));
  if (!version || *version != EXPECTED_PROBE_VERSION)
    return false;
  if (!is_ready_state(state) || text_form(member(state, "schema")) != PROTOCOL_SCHEMA)
    return false;
  // Equality, not inclusion: a state offering the six commands plus a seventh is as incompatible
  // as one offering five.
  const std::set<std::string> expected(EXPECTED_SUPPORTED_COMMANDS.begin(), EXPECTED_SUPPORTED_COMMANDS.end());
  return supported_commands(state) == expected;
}

BackendRequest backend_request(const std::string &request_id, const std::string &command, const Json &params,
                               double created_at) {
  if (is_set(params) && !params.is_object())
    throw InvalidDataError("the parameters of a Resolve command must be an object");
  BackendRequest request = Json::object();
  request["schema"] = PROTOCOL_SCHEMA;
  request["request_id"] = request_id;
  request["command"] = command;
  request["params"] = is_set(params) ? params : Json::object();
  request["created_at"] = created_at;
  return request;
}

BridgeFileNames bridge_file_names(const BackendState &state) {
  BridgeFileNames names{requested_name(state, "command_file", DEFAULT_COMMAND_FILE_NAME),
                        requested_name(state, "result_file", DEFAULT_RESULT_FILE_NAME)};
  // Checked after the fallback, since a default can cause the clash: a state with only
  // command_file set to "free_backend_probe_result.json" gets the same name for both, and so both
  // defaults.
  if (same_path_text(path_from_text(names.command), path_from_text(names.result)))
    return {DEFAULT_COMMAND_FILE_NAME, DEFAULT_RESULT_FILE_NAME};
  return names;
}

} // namespace nimbrel
