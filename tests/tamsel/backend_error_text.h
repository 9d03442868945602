#pragma once

#include <gtest/gtest.h>
#include <string>

#include "trial_free_app/tamsel/trial_backend_error.h"

namespace nimbrel::testing {

// The message of the TrialBackendError that `call` throws; a test failure when it
// throws nothing or something else.
template <class Call> std::string backend_error_of(Call &&call) {
  try {
    call();
  } catch (const TrialBackendError &error) {
    return error.what();
  }
  ADD_FAILURE() << "no TrialBackendError";
  return {};
}

} // namespace nimbrel::testing
