#pragma once

#include <functional>
#include <string>

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

// Records one runtime event: its name and its payload object (fields in order).
// An event writer never throws.
using EventWriter = std::function<void(const std::string &event, const Json &payload)>;

} // namespace nimbrel
