#pragma once

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

// The range of the insert-track boxes.
inline constexpr int MIN_TRACK = 1;
inline constexpr int MAX_TRACK = 99;
// The track a box shows when the store holds no value for it.
inline constexpr int DEFAULT_TRACK_VALUE = 2;

// The stored track under `key` as a whole number: DEFAULT_TRACK_VALUE when empty,
// fractions truncated toward zero, saturated at the int range (the box clamps it).
// InvalidDataError for a value that reads as no whole number.
int stored_track_value(const Json &store, const char *key);

} // namespace nimbrel
