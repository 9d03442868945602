/*
 * Sends one command to the scripts inside Resolve by file and waits for the matching answer.
 * execute checks the folder and the state, fills an Exchange, clears the old result and writes the
 * request; _await_result then polls, claims and reads result files until one carries this
 * request's id and command, and _finish turns it into a return value or an exception. The object
 * holds only constant members, so what belongs to one call travels in its Exchange.
 */
#include "trial_free_app/tamsel/trial_tamsel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QUuid>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/tamsel/bridge_folder.h"
#include "trial_free_app/tamsel/client_messages.h"
#include "trial_free_app/tamsel/result_claim.h"
#include "trial_free_app/tamsel/trial_backend_error.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// `seconds`, but never less than `least` (a NaN gives `least`).
double at_least(double seconds, double least) { return seconds > least ? seconds : least; }

std::string new_request_id() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

std::string not_ready_message(const BackendState &state) {
  const std::string error = text_form(member(state, "error"));
  return error.empty() ? MESSAGE_NOT_READY : error;
}

} // namespace

// One call of execute: the request and where it goes and its answer comes back.
struct TrialTamsel::Exchange {
  std::string command;
  std::string request_id;
  BackendRequest request;
  fs::path command_path;
  fs::path result_path;
  fs::path claimed_path; // the result file renamed to `<result name>.<pid>.<request id>.read`
  double started_at = 0.0;
};

// Members are initialised in the order the class declares them, so state_dir must stay declared
// ahead of the three paths built from it.
TrialTamsel::TrialTamsel(EventWriter writer, ClientClock client_clock)
    : event_writer(std::move(writer)), clock(std::move(client_clock)), state_dir(bridge_state_dir()),
      state_path(state_dir / STATE_FILE_NAME), default_command_path(state_dir / DEFAULT_COMMAND_FILE_NAME),
      default_result_path(state_dir / DEFAULT_RESULT_FILE_NAME) {}

void TrialTamsel::_event(const std::string &event, const Json &fields) const {
  if (event_writer)
    event_writer(event, fields);
}

Json TrialTamsel::_read_json(const fs::path &path) {
  Json document;
  try {
    document = parse_json_text(read_file_bytes(path, MAX_BRIDGE_FILE_BYTES));
  } catch (const std::exception &error) { // cannot be read, not UTF-8, not JSON
    std::throw_with_nested(TrialBackendError(MESSAGE_READ_FAILED + std::string(error.what())));
  }
  // Tested outside the try block, so this error keeps its own message instead of being wrapped as
  // a read failure.
  if (!document.is_object())
    throw TrialBackendError(MESSAGE_NOT_AN_OBJECT);
  return document;
}

void TrialTamsel::_write_json_atomic(const fs::path &path, const Json &payload) {
  const std::string text = json_compact(payload);
  if (path.has_parent_path())
    prepare_bridge_folder(path.parent_path());
  // A request lives only as long as the call that waits for its answer: the scripts
  // must find it whole, but no call waits on the disk for it.
  write_file_atomically(path, text, Durability::atomic_only);
}

bool TrialTamsel::_state_matches_free_backend(const BackendState &state) { return is_compatible_state(state); }

BackendState TrialTamsel::_read_compatible_state(double timeout) const {
  // A negative or NaN timeout becomes 0. The deadline is tested only after a look at the file, so
  // even then the state is read once if it is there.
  const double deadline = clock.monotonic_now() + at_least(timeout, 0.0);
  BackendState last = Json::object();
  for (;;) {
    if (is_regular_file_entry(state_path)) {
      // A state that cannot be read throws from here and ends the wait at once; only a missing or
      // incompatible one is polled again.
      last = _read_json(state_path);
      if (_state_matches_free_backend(last))
        return last;
    }
    if (clock.monotonic_now() >= deadline)
      break;
    clock.pause(STATE_POLL_PAUSE);
  }
  // `last` keeps the latest state read, even if the file has gone since, so its own error can
  // still be reported.
  if (is_set(last) && !is_ready_state(last))
    throw TrialBackendError(not_ready_message(last));
  throw TrialBackendError(MESSAGE_OTHER_VERSION);
}

BackendResult TrialTamsel::execute(const std::string &command, const Json &params, double timeout) {
  check_bridge_folder(state_dir);
  // A state file that is no regular file (a FIFO, a link) counts as none.
  if (!is_regular_file_entry(state_path))
    throw TrialBackendError(MESSAGE_NOT_STARTED);
  BackendState state = _read_json(state_path);
  // A state that is not ready fails here without any wait; the polling below is reached only after
  // one ready state has been seen.
  if (!is_ready_state(state))
    throw TrialBackendError(not_ready_message(state));
  // The default time-out of 12 s gives a wait of 4 s here, 2 s stays 2 s, and 0.1 s is raised to
  // 0.5 s.
  state = _read_compatible_state(std::min(at_least(timeout, MIN_COMPATIBLE_STATE_WAIT), MAX_COMPATIBLE_STATE_WAIT));

  Exchange exchange;
  exchange.command = std::string(trimmed(command));
  exchange.request_id = new_request_id();
  exchange.request = backend_request(exchange.request_id, exchange.command, params, clock.seconds_since_epoch());
  const BridgeFileNames names = bridge_file_names(state);
  exchange.command_path = state_dir / path_from_text(names.command);
  exchange.result_path = state_dir / path_from_text(names.result);
  exchange.claimed_path =
      state_dir / path_from_text(claimed_result_name(names.result, current_process_id(), exchange.request_id));

  // This must come before the request is written; afterwards it could delete the answer to this
  // very request.
  remove_file_if_present(exchange.result_path); // a result of an earlier request
  // Taken before the write, so the time spent writing the request counts against the time-out.
  exchange.started_at = clock.monotonic_now();
  _write_json_atomic(exchange.command_path, exchange.request);
  return _await_result(exchange, timeout);
}

BackendResult TrialTamsel::_await_result(const Exchange &exchange, double timeout) const {
  const double wait = at_least(timeout, MIN_RESULT_WAIT);
  double resend_at = clock.monotonic_now() + RESEND_SPACING;
  int retries = 0;
  while (clock.monotonic_now() - exchange.started_at < wait) {
    if (!is_existing_file(exchange.result_path)) {
      // With the default time-out and no result file, the request is written again after about 1 s
      // and 2 s, then no more. The copies carry the same request id, so an answer to whichever
      // copy is accepted.
      if (retries < MAX_RESENDS && clock.monotonic_now() >= resend_at) {
        _write_json_atomic(exchange.command_path, exchange.request);
        ++retries;
        resend_at = clock.monotonic_now() + RESEND_SPACING;
      }
      clock.pause(RESULT_POLL_PAUSE);
      continue;
    }
    const ClaimOutcome claim = claim_file(exchange.result_path, exchange.claimed_path);
    // No pause is needed: if the file is still gone, the next pass takes the polling branch above,
    // which pauses.
    if (claim == ClaimOutcome::missing)
      continue;
    if (claim == ClaimOutcome::busy) {
      clock.pause(RESULT_POLL_PAUSE);
      continue;
    }
    // Reading deletes the claimed file, so the same claimed name is free for the next pass. An
    // unreadable result throws and ends the call.
    const BackendResult result = _read_claimed(exchange.claimed_path);
    if (text_form(member(result, "request_id")) != exchange.request_id ||
        text_form(member(result, "command")) != exchange.command) {
      clock.pause(RESULT_POLL_PAUSE); // the answer to another request: dropped
      continue;
    }
    return _finish(exchange, result);
  }
  // The event reports the time-out as the caller gave it: 0.2 is sent as 0.2, though the loop
  // waited 0.5 s.
  _event("backend_command_timeout",
         {{"command", exchange.command}, {"timeout_seconds", timeout}, {"retries", retries}});
  throw TrialBackendError(MESSAGE_TIMED_OUT + exchange.command);
}

Json TrialTamsel::_read_claimed(const fs::path &claimed) {
  Json result;
  std::exception_ptr failure;
  try {
    result = _read_json(claimed);
  } catch (...) {
    // Held back so that the claimed file is deleted before the failure goes on to the caller.
    failure = std::current_exception();
  }
  remove_file_if_present(claimed); // its failure takes the place of a failed read
  if (failure)
    std::rethrow_exception(failure);
  return result;
}

BackendResult TrialTamsel::_finish(const Exchange &exchange, const BackendResult &result) const {
  const bool ok = is_set(member(result, "ok"));
  // Sent for success and failure alike, ahead of the detail event that only a failure adds.
  _event("backend_command_result",
         {{"command", exchange.command}, {"ok", ok}, {"elapsed_seconds", clock.monotonic_now() - exchange.started_at}});
  if (ok)
    return result;
  const std::string error = text_form(member(result, "error"));
  // The error code and the traceback go out only in this event; the exception carries just the
  // error text, or the fixed message when that is empty.
  _event("backend_command_failed_detail", {{"command", exchange.command},
                                           {"error", error},
                                           {"error_code", text_form(member(result, "error_code"))},
                                           {"backend_traceback", text_form(member(result, "traceback"))}});
  throw TrialBackendError(error.empty() ? MESSAGE_COMMAND_FAILED : error);
}

} // namespace nimbrel
