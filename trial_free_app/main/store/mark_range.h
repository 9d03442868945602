#pragma once

#include <cstdint>
#include <optional>

#include "trial_free_app/common/json_text.h"

// The marked part of a sound file, read from the in/out marks that Resolve reports for
// a Media Pool item: {"startFrame", "endFrame" (inclusive), "type", "fps"}.
namespace nimbrel {

// One duration property as frames: a timecode "hh:mm:ss:ff" (";" also separates) at
// `fps`, or a plain frame count. 0 for anything unreadable or negative. Never throws.
int64_t parse_audio_duration_frames(const Json *value, double fps);

// The mark range of a payload's `mark_in_out`, with its `fps` (24.0 when empty or
// unreadable) and the duration entries of its `properties`; nullopt when the marks
// give no usable range.
std::optional<Json> audio_mark_range_from_payload(const Json &payload);

} // namespace nimbrel
