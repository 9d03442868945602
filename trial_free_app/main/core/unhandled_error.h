#pragma once

#include <exception>
#include <utility>

#include "trial_free_app/main/core/guarded_application.h"

// The one sink for errors that escape: a callback of the event loop, `main`, or a
// place where C++ ends the program.
namespace nimbrel {

// Logs `unhandled_exception` with the error's type, message and traceback, then
// reports it on standard error.
void log_unhandled_exception(std::exception_ptr error) noexcept;

// Process-wide, once: an error that ends the program (std::terminate) and a Qt fatal
// message are logged the same way before the previous handler runs.
void install_unhandled_error_hook();

// Runs `body` now; an escaping error goes to log_unhandled_exception. For slot
// bodies, timer callbacks and event overrides.
template <class Body> void guarded(Body &&body) noexcept {
  run_guarded(&log_unhandled_exception, std::forward<Body>(body));
}
// Event overrides with a result: `fallback` is given after an error.
template <class Result, class Body> Result guarded(Result fallback, Body &&body) noexcept {
  return run_guarded(&log_unhandled_exception, std::move(fallback), std::forward<Body>(body));
}

// A callable for connect() and QTimer::singleShot that runs `body` guarded. It takes
// no argument: receivers read what they need themselves.
template <class Body> auto guarded_slot(Body body) {
  return [body = std::move(body)]() mutable noexcept { guarded(body); };
}

} // namespace nimbrel
