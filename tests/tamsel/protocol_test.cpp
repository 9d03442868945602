/*
 * Checks, with no peer running, how the client reads the bridge state and prepares its side of the
 * exchange: which state objects it accepts, which command and result file names it takes from
 * them, how it shapes request parameters, and which folder it uses. Most tests walk a table of
 * inputs and expected outcomes, with a label or the input itself printed on failure. Only the last
 * two depend on environment variables, so they set these themselves before asking for a path.
 */
#include "trial_free_app/tamsel/resolve_protocol.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "tests/support/test_env.h"
#include "tests/tamsel/scripted_peer.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// Strictness differs by field. Commands compare as a set, so order and repeats are harmless while
// an extra or missing one fails. A numeric probe_version of 22.9 counts as 22 and the text " 22 "
// is accepted, yet the text "22.0" is not. The schema must match to the letter, and ok need only
// be truthy, so "yes" passes.
TEST(Compatibility, FollowsTheReadingRulesAndNeverThrows) {
  const struct {
    const char *label;
    std::function<void(Json &)> change;
    bool compatible;
  } cases[] = {
      {"as written by the scripts", [](Json &) {}, true},
      {"commands reordered and repeated",
       [](Json &s) {
         // Seven entries with ping twice, hence still the six expected commands; comparing lengths
         // or positions would wrongly refuse this row.
         s["supported_commands"] = {"insert_text_plus", "ping",        "get_selected_audio",   "ping",
                                    "insert_audio",     "get_context", "export_selected_cards"};
       },
       true},
      {"a seventh command", [](Json &s) { s["supported_commands"].push_back("delete_timeline"); }, false},
      {"without get_context", [](Json &s) { s["supported_commands"].erase(1); }, false},
      {"no command list", [](Json &s) { s.erase("supported_commands"); }, false},
      {"commands not a list", [](Json &s) { s["supported_commands"] = "ping"; }, false},
      {"probe_version 22.0", [](Json &s) { s["probe_version"] = 22.0; }, true},
      {"probe_version 22.9", [](Json &s) { s["probe_version"] = 22.9; }, true},
      {"probe_version text with blanks", [](Json &s) { s["probe_version"] = " 22 "; }, true},
      {"probe_version text 22.0", [](Json &s) { s["probe_version"] = "22.0"; }, false},
      {"probe_version letters", [](Json &s) { s["probe_version"] = "twenty-two"; }, false},
      {"probe_version a list", [](Json &s) { s["probe_version"] = {22}; }, false},
      {"probe_version 21", [](Json &s) { s["probe_version"] = 21; }, false},
      {"no probe_version", [](Json &s) { s.erase("probe_version"); }, false},
      {"schema with a leading blank", [](Json &s) { s["schema"] = " Tessora.resolve.backend.v1"; }, false},
      {"schema in other case", [](Json &s) { s["schema"] = "tessora.resolve.backend.v1"; }, false},
      {"not ready", [](Json &s) { s["ok"] = false; }, false},
      {"ok given as text", [](Json &s) { s["ok"] = "yes"; }, true},
  };
  for (const auto &state_case : cases) {
    // Each row edits its own new state, because change works in place and one row's damage must
    // not reach the next.
    Json state = testing::ready_state();
    state_case.change(state);
    EXPECT_EQ(TrialTamsel::_state_matches_free_backend(state), state_case.compatible) << state_case.label;
  }
  // With every key absent the answer must still be false, not an exception.
  EXPECT_FALSE(TrialTamsel::_state_matches_free_backend(Json::object()));
}

// A refused name falls back alone: cmd.json survives beside ../res.json, which yields the default
// result name. Two equal names send both back to the defaults. That also covers a command_file
// equal to the default result name, which would clash with the result name left at its default.
TEST(BridgeFiles, OnlyPlainDistinctNamesReplaceTheDefaults) {
  constexpr char command[] = "free_backend_probe_command.json", result[] = "free_backend_probe_result.json";
  // The last row passes the length 9 so that the NUL stays inside the string; built from the bare
  // literal, the name would end at cmd and be acceptable.
  const struct {
    Json state;
    const char *command, *result;
  } cases[] = {
      {Json::object(), command, result},
      {{{"command_file", "cmd.json"}, {"result_file", "res.json"}}, "cmd.json", "res.json"},
      {{{"command_file", ""}, {"result_file", nullptr}}, command, result},
      {{{"command_file", "cmd.json"}, {"result_file", "../res.json"}}, "cmd.json", result},
      {{{"command_file", "sub/cmd.json"}, {"result_file", "/tmp/res.json"}}, command, result},
      {{{"command_file", "."}, {"result_file", ".."}}, command, result},
      {{{"command_file", "cmd/"}, {"result_file", "res.json/."}}, command, result},
      {{{"command_file", "free_backend_probe_state.json"}, {"result_file", "free_backend_probe_state.json"}},
       command,
       result},
      {{{"command_file", "same.json"}, {"result_file", "same.json"}}, command, result},
      {{{"command_file", result}}, command, result},
      {{{"command_file", std::string("cmd\0.json", 9)}}, command, result},
  };
  for (const auto &names : cases) {
    const BridgeFileNames chosen = bridge_file_names(names.state);
    EXPECT_EQ(chosen.command, names.command) << json_compact(names.state);
    EXPECT_EQ(chosen.result, names.result) << json_compact(names.state);
  }
}

TEST(Request, EmptyParametersBecomeTheEmptyObjectAndOthersMustBeAnObject) {
  // Even false counts as empty here and is replaced by an object, so the peer receives an object
  // in params for each of these.
  for (const Json &empty : {Json(), Json::array(), Json::object(), Json(false)})
    EXPECT_EQ(backend_request("id", "ping", empty, 1.0)["params"], Json::object()) << empty;
  const Json params = {{"file_path", "/a.wav"}, {"track_index", 2}};
  EXPECT_EQ(backend_request("id", "insert_audio", params, 1.0)["params"], params);
  // One element makes the array non-empty, so unlike Json::array() above it is refused instead of
  // being replaced.
  EXPECT_THROW(backend_request("id", "ping", Json::array({1}), 1.0), InvalidDataError);
  EXPECT_THROW(backend_request("id", "ping", Json("text"), 1.0), InvalidDataError);
}

TEST(BridgeStateDir, FirstNonEmptyOfLocalAppDataAndTempTakenAsTheyAre) {
  // HOME is fixed because the macOS row and the row without a usable variable on the other
  // platform resolve beneath it.
  testing::ScopedEnv home("HOME", "/home/ana");
  // An unset variable and an empty one both pass the choice on to the next. Blanks are kept, so "
  // /users/ana/local " gives a folder whose name ends in a space. macOS ignores both variables,
  // and Windows with neither ends at the relative ./Tessora.
  const struct {
    PlatformKind platform;
    std::optional<std::string> local_app_data, temp;
    const char *expected;
  } cases[] = {
      {PlatformKind::other, "/users/ana/local", "/tmp/ana", "/users/ana/local/Tessora"},
      {PlatformKind::other, "", "/tmp/ana", "/tmp/ana/Tessora"},
      {PlatformKind::other, std::nullopt, "/tmp/ana", "/tmp/ana/Tessora"},
      {PlatformKind::other, " /users/ana/local ", std::nullopt, " /users/ana/local /Tessora"},
      {PlatformKind::other, std::nullopt, "", "/home/ana/.local/share/Tessora"},
      {PlatformKind::windows, std::nullopt, "", "./Tessora"},
      {PlatformKind::windows, "", "/tmp/ana", "/tmp/ana/Tessora"},
      {PlatformKind::macos, "/users/ana/local", "/tmp/ana",
       "/home/ana/Library/Application Support/Tessora Free/resolve_bridge"},
  };
  for (const auto &env : cases) {
    testing::ScopedEnv local("LOCALAPPDATA", env.local_app_data);
    testing::ScopedEnv temp("TEMP", env.temp);
    EXPECT_EQ(bridge_state_dir(env.platform), fs::path(env.expected));
  }
}

TEST(BridgeStateDir, TheClientFixesItsPathsAtConstructionAndTouchesNothing) {
  testing::IsolatedFolders folders;
  const TrialTamsel client;
  // Changed only after the client exists: the paths expected below still lie in the earlier
  // folder, so a client that read the variable again on each use would fail.
  testing::ScopedEnv moved("LOCALAPPDATA", (folders.root() / "elsewhere").string());
  const fs::path dir = folders.local_app_data() / "Tessora";
  EXPECT_EQ(client.state_dir, dir);
  EXPECT_EQ(client.state_path, dir / "free_backend_probe_state.json");
  EXPECT_EQ(client.default_command_path, dir / "free_backend_probe_command.json");
  EXPECT_EQ(client.default_result_path, dir / "free_backend_probe_result.json");
  // Constructing a client must not create the bridge folder or even its parent.
  EXPECT_FALSE(fs::exists(folders.local_app_data()));
}

} // namespace
} // namespace nimbrel
