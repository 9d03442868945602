#pragma once

#include <exception>
#include <utility>

// No exception may cross a Qt frame. Every slot, lambda connection, timer callback
// and event override of ours runs its body through `run_guarded`, which hands an
// escaping error to the program's unhandled-error sink and returns, so the event
// loop goes on.
namespace nimbrel {

using ErrorSink = void (*)(std::exception_ptr) noexcept;

template <class Body> void run_guarded(ErrorSink sink, Body &&body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    sink(std::current_exception());
  }
}

// Event handlers with a result: `fallback` is returned after an error.
template <class Result, class Body> Result run_guarded(ErrorSink sink, Result fallback, Body &&body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    sink(std::current_exception());
    return fallback;
  }
}

} // namespace nimbrel
