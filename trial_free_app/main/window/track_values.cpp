/*
 * Turns a stored track setting into an int and refuses one that is no whole number.
 */
#include "trial_free_app/main/window/track_values.h"

#include <algorithm>
#include <limits>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {

int stored_track_value(const Json &store, const char *key) {
  const auto value = read_integer(member(store, key), DEFAULT_TRACK_VALUE);
  if (!value)
    throw InvalidDataError(std::string("The stored track is no whole number: ") + key);
  // Clamped before the cast: 3000000000 becomes 2147483647 instead of a wrapped number.
  return static_cast<int>(
      std::clamp<int64_t>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace nimbrel
