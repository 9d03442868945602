/*
 * Checks how durations and in and out marks from a JSON payload become frame numbers.
 * parse_audio_duration_frames reads a timecode or a count, and audio_mark_range_from_payload
 * combines marks, frame rate and duration into a start and an inclusive end. Both are driven by
 * tables in which many rows stand at the edge of a rule, such as rounding, absent keys, overflow
 * or a wrong type.
 */
#include <gtest/gtest.h>

#include "trial_free_app/main/store/mark_range.h"

namespace nimbrel {
namespace {

TEST(AudioDuration, ReadsTimecodesAndFrameCounts) {
  // A timecode needs four parts: 5 s at 24 plus 12 frames is 132. Seconds times rate is rounded
  // with halves to even, so at 12.5 one second gives 12 and three give 38 (37.5). Fractions in the
  // frame part or in a plain count are cut off. Negative, unreadable and infinite results give 0,
  // as with nine hours at 1e308, while a finite number that is too large, 1e30, stops at
  // INT64_MAX.
  const struct {
    Json value;
    double fps;
    int64_t frames;
  } cases[] = {
      {"00:00:05:12", 24.0, 132},
      {"00;00;05;12", 24.0, 132},
      {"00:00:05;12", 24.0, 132},
      {"00:00:10:00", 23.976, 240},
      {"00:00:01:00", 12.5, 12},
      {"00:00:03:00", 12.5, 38},
      {"00:00:05:1.9", 24.0, 121},
      {"00:00:-1:00", 24.0, 0},
      {"00:00:aa:00", 24.0, 0},
      {"00:05:12", 24.0, 0},
      {"1:2", 24.0, 0},
      {"0:0:0:1:0", 24.0, 0},
      {"120", 30.0, 120},
      {" 120.9 ", 30.0, 120},
      {"-5", 30.0, 0},
      {120, 30.0, 120},
      {120.9, 30.0, 120},
      {"", 24.0, 0},
      {nullptr, 24.0, 0},
      {true, 24.0, 0},
      {"1e400", 24.0, 0},
      {"9:0:0:0", 1e308, 0},
      {"1e30", 24.0, INT64_MAX},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parse_audio_duration_frames(&c.value, c.fps), c.frames) << c.value << " at " << c.fps;
  // No pointer at all is accepted too, beside the JSON null in the table.
  EXPECT_EQ(parse_audio_duration_frames(nullptr, 24.0), 0);
}

// Holds both sides as JSON text, so a row can be read without knowing the C++ types.
struct RangeCase {
  const char *name;
  const char *payload;
  const char *range; // compact MarkRange, or "" for none
};

class MarkRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(MarkRanges, FollowTheMarks) {
  const auto range = audio_mark_range_from_payload(parse_json_text(GetParam().payload));
  // The comparison is by text, so key order and the form of numbers count: a rate of 24 has to
  // appear as 24.0.
  EXPECT_EQ(range ? json_compact(*range) : "", GetParam().range);
}

// Direct marks come before nested ones, and audio before all. The first key present decides even
// if null: in null beside In 20 starts at 0. If both marks are null, the nested ones are tried. A
// missing end is the last frame of the duration, 5 s at 24 giving 119, or else the start. An end
// past the duration is cut to that frame, but a start past it gives no range. Whole numbers in
// text are read, "12.5" is not. A rate of 0 as a number means 24, as text it stays 0.
INSTANTIATE_TEST_SUITE_P(
    Payloads, MarkRanges,
    ::testing::Values(
        RangeCase{"direct", R"({"mark_in_out":{"in":10,"out":50}})",
                  R"({"startFrame":10,"endFrame":50,"type":"direct","fps":24.0})"},
        RangeCase{"nested_audio_beside_video",
                  R"({"mark_in_out":{"video":{"in":1,"out":2},"audio":{"in":10,"out":50}},"fps":25})",
                  R"({"startFrame":10,"endFrame":50,"type":"audio","fps":25.0})"},
        RangeCase{"only_other_nested_keys", R"({"mark_in_out":{"video":{"in":1,"out":2},"Marks":{"in":3}}})", ""},
        RangeCase{"direct_before_nested", R"({"mark_in_out":{"In":5,"Out":6,"audio":{"in":10,"out":50}}})",
                  R"({"startFrame":5,"endFrame":6,"type":"direct","fps":24.0})"},
        RangeCase{"audio_before_all", R"({"mark_in_out":{"all":{"in":1,"out":2},"audio":{"in":3,"out":4}}})",
                  R"({"startFrame":3,"endFrame":4,"type":"audio","fps":24.0})"},
        RangeCase{"upper_case_candidate", R"({"mark_in_out":{"ALL":{"StartFrame":7,"EndFrame":8}}})",
                  R"({"startFrame":7,"endFrame":8,"type":"ALL","fps":24.0})"},
        RangeCase{"present_null_key_decides", R"({"mark_in_out":{"in":null,"In":20,"startFrame":30,"out":40}})",
                  R"({"startFrame":0,"endFrame":40,"type":"direct","fps":24.0})"},
        RangeCase{"start_only_with_duration", R"({"mark_in_out":{"in":30},"properties":{"Duration":"00:00:05:00"}})",
                  R"({"startFrame":30,"endFrame":119,"type":"direct","fps":24.0})"},
        RangeCase{"start_only_without_duration", R"({"mark_in_out":{"in":30}})",
                  R"({"startFrame":30,"endFrame":30,"type":"direct","fps":24.0})"},
        RangeCase{"start_beyond_duration", R"({"mark_in_out":{"in":200},"properties":{"Frames":120}})", ""},
        RangeCase{"end_bounded_by_duration", R"({"mark_in_out":{"in":0,"out":500},"properties":{"Frames":"120"}})",
                  R"({"startFrame":0,"endFrame":119,"type":"direct","fps":24.0})"},
        RangeCase{"end_before_start", R"({"mark_in_out":{"in":40,"out":20}})", ""},
        RangeCase{"both_null_tries_nested", R"({"mark_in_out":{"in":null,"out":null,"all":{"in":1,"out":3}}})",
                  R"({"startFrame":1,"endFrame":3,"type":"all","fps":24.0})"},
        RangeCase{"empty_marks", R"({"mark_in_out":{}})", ""},
        RangeCase{"marks_not_an_object", R"({"mark_in_out":[10,50]})", ""},
        RangeCase{"fractional_start", R"({"mark_in_out":{"in":12.7,"out":20}})",
                  R"({"startFrame":12,"endFrame":20,"type":"direct","fps":24.0})"},
        RangeCase{"text_start", R"({"mark_in_out":{"in":" 12 ","out":"20"}})",
                  R"({"startFrame":12,"endFrame":20,"type":"direct","fps":24.0})"},
        RangeCase{"decimal_text_start", R"({"mark_in_out":{"in":"12.5","out":20}})", ""},
        RangeCase{"negative_start", R"({"mark_in_out":{"in":-5,"out":20}})",
                  R"({"startFrame":0,"endFrame":20,"type":"direct","fps":24.0})"},
        RangeCase{"true_and_false_marks", R"({"mark_in_out":{"in":false,"out":true}})",
                  R"({"startFrame":0,"endFrame":1,"type":"direct","fps":24.0})"},
        RangeCase{"empty_text_end_fails", R"({"mark_in_out":{"in":1,"out":""}})", ""},
        RangeCase{"empty_list_end_fails", R"({"mark_in_out":{"in":0,"out":[]}})", ""},
        RangeCase{"zero_end", R"({"mark_in_out":{"out":0}})",
                  R"({"startFrame":0,"endFrame":0,"type":"direct","fps":24.0})"},
        RangeCase{"fps_text_reads_durations",
                  R"({"mark_in_out":{"in":0},"fps":"29.97","properties":{"Duration":"00:00:01:00"}})",
                  R"({"startFrame":0,"endFrame":29,"type":"direct","fps":29.97})"},
        RangeCase{"fps_zero_number_is_default", R"({"mark_in_out":{"in":1,"out":2},"fps":0})",
                  R"({"startFrame":1,"endFrame":2,"type":"direct","fps":24.0})"},
        RangeCase{"fps_zero_text_is_zero", R"({"mark_in_out":{"in":1,"out":2},"fps":"0"})",
                  R"({"startFrame":1,"endFrame":2,"type":"direct","fps":0.0})"},
        RangeCase{"fps_unreadable", R"({"mark_in_out":{"in":1,"out":2},"fps":"fast"})",
                  R"({"startFrame":1,"endFrame":2,"type":"direct","fps":24.0})"},
        RangeCase{"later_duration_entry", R"({"mark_in_out":{"in":0},"properties":{"Duration":"0","Frames":96}})",
                  R"({"startFrame":0,"endFrame":95,"type":"direct","fps":24.0})"},
        RangeCase{"huge_marks_saturate", R"({"mark_in_out":{"in":1e300,"out":"99999999999999999999"}})",
                  R"({"startFrame":9223372036854775807,"endFrame":9223372036854775807,"type":"direct","fps":24.0})"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace nimbrel
