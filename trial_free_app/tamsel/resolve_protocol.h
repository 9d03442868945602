#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/tamsel/tamsel_export.h"

// What the program and the scripts inside Resolve agree on: the shared folder, the
// three file names and the three JSON documents exchanged through them.
namespace nimbrel {

inline constexpr char PROTOCOL_SCHEMA[] = "Tessora.resolve.backend.v1";
inline constexpr int EXPECTED_PROBE_VERSION = 22;
// Compared as a set: order and repeats in a state do not matter.
inline constexpr std::array<std::string_view, 6> EXPECTED_SUPPORTED_COMMANDS = {
    "ping", "get_context", "export_selected_cards", "get_selected_audio", "insert_audio", "insert_text_plus",
};

inline constexpr char STATE_FILE_NAME[] = "free_backend_probe_state.json";
inline constexpr char DEFAULT_COMMAND_FILE_NAME[] = "free_backend_probe_command.json";
inline constexpr char DEFAULT_RESULT_FILE_NAME[] = "free_backend_probe_result.json";
// A state or result file larger than this is invalid data; nothing past it is read.
inline constexpr size_t MAX_BRIDGE_FILE_BYTES = 16 * 1024 * 1024;

// Written by the scripts: ok, error, schema, probe_version, supported_commands and
// optionally command_file and result_file.
using BackendState = Json;
// Written by the program: schema, request_id, command, params, created_at, in this order.
using BackendRequest = Json;
// Written by the scripts: request_id, command, ok, error, error_code, traceback and the
// command's own fields beside them.
using BackendResult = Json;

// The folder of the three files. macOS: ~/Library/Application Support/Tessora
// Free/resolve_bridge. Elsewhere: the first non-empty of LOCALAPPDATA and TEMP (taken
// as they are), then "Tessora". Without either: ./Tessora on Windows, and on Linux
// ~/.local/share/Tessora, which the scripts inside Resolve find too (a folder
// relative to each process's own working folder would never be the same one).
TAMSEL_API std::filesystem::path bridge_state_dir(PlatformKind platform = NATIVE_PLATFORM);

// Ready: the state's `ok` is set.
TAMSEL_API bool is_ready_state(const BackendState &state);
// Ready, of this protocol, of the expected version and serving exactly the expected
// commands. A value that cannot be read makes the state incompatible, never an error.
TAMSEL_API bool is_compatible_state(const BackendState &state);

TAMSEL_API BackendRequest backend_request(const std::string &request_id, const std::string &command, const Json &params,
                                          double created_at);

// The command and result file names a state asks for. A name is taken only when it is
// a plain file name (no separator, not "." or "..", not the state file's name) and the
// two differ; otherwise both are the default names.
struct BridgeFileNames {
  std::string command;
  std::string result;
};
TAMSEL_API BridgeFileNames bridge_file_names(const BackendState &state);

} // namespace nimbrel
