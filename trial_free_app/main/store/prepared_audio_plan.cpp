/*
 * Translates a record's volume and mark range into a plan, and the plan into a cache file name and
 * an ffmpeg argument list. Gain is rounded once, when the plan is built, so the name, the filter
 * and the keep-source test all work from the same value. Frame marks are converted to seconds here
 * too: the name uses the frames, the command uses the seconds.
 */
#include "trial_free_app/main/store/prepared_audio_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace {

constexpr double DEFAULT_GAIN_DB = -6.0;
constexpr double DEFAULT_FPS = 24.0;
// Gains are rounded to tenths, so the smallest non-zero one is 0.1; half of that separates it from
// zero without an exact floating-point comparison.
constexpr double SILENT_GAIN_DB = 0.05;

// Fixed-point text with `decimals` digits, independent of the C locale.
std::string fixed_text(double value, int decimals) {
  // The largest double has 309 integer digits; with a sign, a point and 6 decimals that is 317
  // characters, so the conversion cannot run out of room.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

double frame_rate(const Json *mark_range, const Json &asset) {
  // The range's own rate goes first. A rate that is set but unreadable gives 24 at once, without
  // trying the record's.
  for (const Json *fps : {member(*mark_range, "fps"), member(asset, "fps")})
    if (is_set(fps))
      return read_number(fps).value_or(DEFAULT_FPS);
  return DEFAULT_FPS;
}

int64_t frame_value(const Json *value, int64_t when_empty) {
  if (!is_set(value))
    return when_empty;
  const auto frame = read_integer(value);
  if (!frame)
    throw InvalidDataError("音效標記範圍的影格值不是整數：" + text_form(value));
  return *frame;
}

AudioTrim trim_of(const Json &mark_range, const Json &asset) {
  AudioTrim trim;
  trim.start_frame = std::max<int64_t>(0, frame_value(member(mark_range, "startFrame"), 0));
  // An end that is missing or lies before the start becomes the start, which leaves a one-frame
  // range.
  trim.end_frame = std::max(trim.start_frame, frame_value(member(mark_range, "endFrame"), trim.start_frame));
  const double fps = frame_rate(&mark_range, asset);
  if (fps == 0)
    throw InvalidDataError("音效的每秒影格數為 0，無法換算標記範圍的時間。");
  // The end is inclusive, hence the + 1; subtracting as doubles avoids integer overflow. Frames 12
  // to 59 at 24 fps are 48 frames: start 0.5 s, duration 2 s.
  const double frames = static_cast<double>(trim.end_frame) - static_cast<double>(trim.start_frame) + 1;
  trim.start_seconds = static_cast<double>(trim.start_frame) / fps;
  trim.duration_seconds = std::max(1.0, frames) / fps;
  return trim;
}

std::string gain_token(double gain_db) {
  std::string token = (std::signbit(gain_db) ? "n" : "p") + fixed_text(std::fabs(gain_db), 1);
  std::replace(token.begin(), token.end(), '.', '_');
  return token;
}

std::string range_token(const std::optional<AudioTrim> &trim) {
  if (!trim)
    return "full";
  return "in" + std::to_string(trim->start_frame) + "_out" + std::to_string(trim->end_frame);
}

} // namespace

PreparedAudioPlan prepared_audio_plan(const Json &asset) {
  PreparedAudioPlan plan;
  plan.gain_db = round_to_tenth(read_number(member(asset, "volume_db")).value_or(DEFAULT_GAIN_DB));
  const Json *mark_range = member(asset, "mark_range");
  // A mark range that is not an object is ignored, and the whole sound is used.
  if (is_set(mark_range) && mark_range->is_object())
    plan.trim = trim_of(*mark_range, asset);
  return plan;
}

bool plan_keeps_source(const PreparedAudioPlan &plan) { return !plan.trim && std::fabs(plan.gain_db) < SILENT_GAIN_DB; }

std::string prepared_audio_file_name(const std::string &source_token, const PreparedAudioPlan &plan) {
  return source_token + "_" + gain_token(plan.gain_db) + "_" + range_token(plan.trim) + ".wav";
}

std::vector<std::string> prepared_audio_command(const std::string &ffmpeg, const std::string &input,
                                                const PreparedAudioPlan &plan) {
  std::vector<std::string> command = {ffmpeg, "-y", "-hide_banner", "-loglevel", "error"};
  // Before -i, -ss seeks in the input; after it, -t limits the length of the output. Their
  // positions around -i matter.
  if (plan.trim)
    command.insert(command.end(), {"-ss", fixed_text(plan.trim->start_seconds, 6)});
  command.insert(command.end(), {"-i", input});
  if (plan.trim)
    command.insert(command.end(), {"-t", fixed_text(plan.trim->duration_seconds, 6)});
  // A trimmed sound with zero gain still gets here and needs no volume filter.
  if (std::fabs(plan.gain_db) >= SILENT_GAIN_DB)
    command.insert(command.end(), {"-filter:a", "volume=" + format_double(plan.gain_db) + "dB"});
  command.insert(command.end(), {"-vn", "-sn", "-dn", "-ar", "48000", "-ac", "2", "-acodec", "pcm_s16le"});
  return command;
}

} // namespace nimbrel
