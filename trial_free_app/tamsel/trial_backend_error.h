#pragma once

#include "trial_free_app/common/errors.h"

namespace nimbrel {

// The bridge's one error type: a runtime error carrying a user-readable zh-TW text.
class NIMBREL_VISIBLE TrialBackendError : public RuntimeError {
public:
  using RuntimeError::RuntimeError;
};

} // namespace nimbrel
