/*
 * Reads an audio in/out range, in frames, from a loosely shaped JSON payload. The frame rate is
 * settled first because the duration may be a timecode, and the duration then bounds the end mark.
 * The marks object is tried as a range itself before its nested objects. A range that comes back
 * starts at 0 or later and does not end before it starts.
 */
#include "trial_free_app/main/store/mark_range.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace {

constexpr const char *DURATION_KEYS[] = {"Duration", "Audio Duration", "Video Duration", "Frames", "Frame Count"};
constexpr const char *START_KEYS[] = {"in", "In", "IN", "startFrame", "StartFrame", "start", "Start"};
constexpr const char *END_KEYS[] = {"out", "Out", "OUT", "endFrame", "EndFrame", "end", "End"};
constexpr const char *CANDIDATE_KEYS[] = {"audio", "Audio", "AUDIO", "all", "All", "ALL"};
constexpr double DEFAULT_FPS = 24.0;

// Empty fields are kept, so "1::2" gives three and empty text gives one. For the last field the
// length runs past the end, and substr stops at the end of the text.
std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t colon = text.find(':', start);
    fields.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos)
      return fields;
    start = colon + 1;
  }
}

// A whole count from a finite double: negative gives 0, and the int64 range saturates.
int64_t frame_count(double value) {
  if (!std::isfinite(value) || value < 0)
    return 0;
  return truncate_to_integer(value).value_or(0);
}

// Needs four fields, which the caller has checked. "00:01:10:12" at 24 fps is 70 * 24 + 12 = 1692
// frames. One unreadable field makes the whole result 0.
int64_t timecode_frames(const std::vector<std::string_view> &fields, double fps) {
  double parts[4];
  for (size_t i = 0; i < 4; ++i) {
    const auto number = parse_decimal_number(fields[i]);
    if (!number)
      return 0;
    parts[i] = std::trunc(*number);
  }
  const double seconds = (parts[0] * 60 + parts[1]) * 60 + parts[2];
  // Rounding comes after the frames are added, since a fractional rate gives fractions: 70 seconds
  // at 29.97 plus 12 is 2109.9, so 2110.
  return frame_count(round_half_even(seconds * fps + parts[3]));
}

// A number as it is, or text holding a decimal number; nothing else.
std::optional<double> decimal_value(const Json *value) {
  if (value == nullptr)
    return std::nullopt;
  if (value->is_number()) {
    const double number = value->get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
  }
  if (value->is_string())
    return parse_decimal_number(value->get_ref<const std::string &>());
  return std::nullopt;
}

// A mark: a number truncated, true 1, false 0, text of a whole decimal number.
std::optional<int64_t> mark_frame(const Json &mark) {
  if (mark.is_boolean())
    return mark.get<bool>() ? 1 : 0;
  // Floats are taken first because is_number is true for them too; whole numbers then go through
  // read_integer without passing through a double.
  if (mark.is_number_float()) {
    const double number = mark.get<double>();
    return std::isfinite(number) ? truncate_to_integer(number) : std::nullopt;
  }
  if (mark.is_number())
    return read_integer(mark);
  if (mark.is_string())
    return parse_whole_decimal(mark.get_ref<const std::string &>());
  return std::nullopt;
}

double payload_fps(const Json &payload) {
  const Json *fps = member(payload, "fps");
  if (!is_set(fps))
    return DEFAULT_FPS;
  return decimal_value(fps).value_or(DEFAULT_FPS);
}

int64_t payload_duration(const Json &payload, double fps) {
  const Json *properties = member(payload, "properties");
  if (properties == nullptr || !properties->is_object())
    return 0;
  // A key whose value gives 0 does not end the search. A final 0 means the duration is unknown,
  // and the range code then sets no upper bound.
  for (const char *key : DURATION_KEYS)
    if (const int64_t frames = parse_audio_duration_frames(member(*properties, key), fps); frames > 0)
      return frames;
  return 0;
}

// The value under the first of `keys` that `mark` holds, null included; nullptr when none.
template <size_t N> const Json *first_present(const Json &mark, const char *const (&keys)[N]) {
  // A null ends the search: with "in" null and "start" 5, the null is returned and "start" is not
  // looked at.
  for (const char *key : keys)
    if (const Json *value = member(mark, key))
      return value;
  return nullptr;
}

bool is_missing(const Json *value) { return value == nullptr || value->is_null(); }

} // namespace

int64_t parse_audio_duration_frames(const Json *value, double fps) {
  std::string text(trimmed(text_form(value)));
  // Semicolons separate fields just as colons do, so "00:00:10;00" at 24 fps gives 240.
  std::replace(text.begin(), text.end(), ';', ':');
  if (text.empty())
    return 0;
  const auto fields = split_fields(text);
  if (fields.size() == 4)
    return timecode_frames(fields, fps);
  const auto number = parse_decimal_number(text);
  // Text without four fields is read as a plain frame count with the fraction cut off: "48.9"
  // gives 48.
  return number ? frame_count(std::trunc(*number)) : 0;
}

std::optional<Json> audio_mark_range_from_payload(const Json &payload) {
  const Json *marks = member(payload, "mark_in_out");
  if (marks == nullptr || !marks->is_object())
    return std::nullopt;
  const double fps = payload_fps(payload);
  const int64_t duration = payload_duration(payload, fps);

  const auto parse_mark = [&](const Json *mark, const char *mark_type) -> std::optional<Json> {
    if (mark == nullptr || !mark->is_object())
      return std::nullopt;
    const Json *start = first_present(*mark, START_KEYS);
    const Json *end = first_present(*mark, END_KEYS);
    // One mark is enough, but an object with neither is no range.
    if (is_missing(start) && is_missing(end))
      return std::nullopt;
    const auto start_frame = is_set(start) ? mark_frame(*start) : std::optional<int64_t>(0);
    if (!start_frame)
      return std::nullopt;
    const int64_t first = std::max<int64_t>(0, *start_frame);
    // A missing end means the last frame: duration 100 gives 99. With duration 0 this falls back
    // to `first`, a range of one frame.
    const auto end_frame = is_missing(end) ? std::optional<int64_t>(std::max(first, duration - 1)) : mark_frame(*end);
    if (!end_frame)
      return std::nullopt;
    // An end of 150 in 100 frames becomes 99. The start is not pulled back, so a start of 120 then
    // fails the test below.
    const int64_t last = duration > 0 ? std::min(*end_frame, duration - 1) : *end_frame;
    if (last < first)
      return std::nullopt;
    Json range = Json::object();
    range["startFrame"] = first;
    range["endFrame"] = last;
    range["type"] = mark_type;
    range["fps"] = fps;
    return range;
  };

  if (auto direct = parse_mark(marks, "direct"))
    return direct;
  // A candidate that gives no range is passed over, so a bad "audio" still lets "all" be used. The
  // key that succeeds becomes the range's "type".
  for (const char *key : CANDIDATE_KEYS)
    if (auto nested = parse_mark(member(*marks, key), key))
      return nested;
  return std::nullopt;
}

} // namespace nimbrel
