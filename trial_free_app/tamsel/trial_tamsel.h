#pragma once

#include <filesystem>
#include <string>

#include "trial_free_app/common/event_writer.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/tamsel/client_clock.h"
#include "trial_free_app/tamsel/client_timing.h"
#include "trial_free_app/tamsel/resolve_protocol.h"
#include "trial_free_app/tamsel/tamsel_export.h"

namespace nimbrel {

// Runs commands inside Resolve through the files of the bridge state folder. A call
// blocks until its result has come or its time-out has passed; nothing runs in the
// background and nothing is kept between calls but the paths fixed at construction.
class TAMSEL_API TrialTamsel {
public:
  // Without an event writer no events are sent. Touches no file.
  explicit TrialTamsel(EventWriter event_writer = nullptr, ClientClock clock = system_client_clock());

  // Sends `command` (trimmed) with `params` (an object, or null for none) and returns
  // the result object when the scripts report success. Waits up to 4 s for a
  // compatible state, then up to `timeout` seconds for the result, writing the same
  // request again twice at most, 1 s apart, while none has come. Throws
  // TrialBackendError on every failure of the exchange; file-system errors outside
  // it reach the caller as FileSystemError.
  BackendResult execute(const std::string &command, const Json &params = Json(),
                        double timeout = DEFAULT_EXECUTE_TIMEOUT);

  // Polls the state file until it is compatible or `timeout` has passed (looked at
  // once at least); throws the state's error when it is not ready, else the
  // other-version message.
  BackendState _read_compatible_state(double timeout = DEFAULT_COMPATIBLE_STATE_TIMEOUT) const;

  // A JSON object from a regular file of at most MAX_BRIDGE_FILE_BYTES (UTF-8,
  // byte-order mark allowed), else TrialBackendError with the cause nested.
  static Json _read_json(const std::filesystem::path &path);
  // Compact JSON written to a new `<path>.<random>.tmp` and renamed onto `path`; the
  // bridge folder is prepared first (prepare_bridge_folder). Throws FileSystemError,
  // or TrialBackendError for a folder of another user.
  static void _write_json_atomic(const std::filesystem::path &path, const Json &payload);
  static bool _state_matches_free_backend(const BackendState &state);

  void _event(const std::string &event, const Json &fields) const;

  const EventWriter event_writer;
  const ClientClock clock;
  const std::filesystem::path state_dir;
  const std::filesystem::path state_path;
  const std::filesystem::path default_command_path;
  const std::filesystem::path default_result_path;

private:
  struct Exchange;
  BackendResult _await_result(const Exchange &exchange, double timeout) const;
  // The result read under the claimed name, which is deleted afterwards in any case.
  static Json _read_claimed(const std::filesystem::path &claimed);
  BackendResult _finish(const Exchange &exchange, const BackendResult &result) const;
};

} // namespace nimbrel
