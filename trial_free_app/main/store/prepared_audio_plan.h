#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trial_free_app/common/json_text.h"

// What a sound-effect record asks of its prepared audio: the gain and the trim.
namespace nimbrel {

struct AudioTrim {
  int64_t start_frame = 0;
  int64_t end_frame = 0; // inclusive, at least start_frame
  double start_seconds = 0;
  double duration_seconds = 0;
};

struct PreparedAudioPlan {
  double gain_db = -6.0;         // rounded to one decimal
  std::optional<AudioTrim> trim; // only with a mark range
};

// The gain from `volume_db` and the trim from `mark_range` (frames at the range's or
// the record's `fps`). Throws InvalidDataError for a frame value that is not a whole
// number and for a frame rate of 0.
PreparedAudioPlan prepared_audio_plan(const Json &asset);

// True when the plan leaves the source as it is: no trim, gain rounding to zero.
bool plan_keeps_source(const PreparedAudioPlan &plan);

// "<token>_<gain token>_<range token>.wav", for instance T_n6_0_full.wav or
// T_p2_5_in12_out59.wav.
std::string prepared_audio_file_name(const std::string &source_token, const PreparedAudioPlan &plan);

// The ffmpeg command up to, not including, the output file.
std::vector<std::string> prepared_audio_command(const std::string &ffmpeg, const std::string &input,
                                                const PreparedAudioPlan &plan);

} // namespace nimbrel
