/*
 * Pins how loosely typed JSON values and plain texts become truth values, texts, integers and
 * doubles. The tests pass literal values through the helpers and compare exact results, so an edge
 * case that shifts is reported with its input. Two outcomes are kept apart throughout: an empty
 * optional for input that is not a number, and a substitute such as 0 or an integer limit for
 * input that is absent or too large. The tests share no state, so their order does not matter.
 */
#include "trial_free_app/common/values.h"

#include <gtest/gtest.h>
#include <limits>

namespace nimbrel {
namespace {

TEST(Values, EmptyAndSet) {
  // Being set depends on the value, not on the kind: -0.0 and the empty containers are unset,
  // while a text of one space, the text "0" and an array holding only 0 are set.
  for (const char *text : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"})
    EXPECT_FALSE(is_set(parse_json_text(text))) << text;
  for (const char *text : {"true", "1", "-0.5", "\" \"", "[0]", "{\"a\":null}", "\"0\""})
    EXPECT_TRUE(is_set(parse_json_text(text))) << text;
  EXPECT_FALSE(is_set(nullptr));
}

TEST(Values, MemberOfObjectsOnly) {
  const Json object = parse_json_text("{\"a\":1}");
  EXPECT_EQ(*member(object, "a"), 1);
  EXPECT_EQ(member(object, "b"), nullptr);
  // The result is a pointer that is null for a missing key and for a value that is no object, so a
  // caller needs one null check and no type check.
  EXPECT_EQ(member(parse_json_text("[1]"), "a"), nullptr);
}

TEST(Values, TextForm) {
  const std::pair<const char *, const char *> cases[] = {{"\" keep \"", " keep "},
                                                         {"null", ""},
                                                         {"0", ""},
                                                         {"false", ""},
                                                         {"7", "7"},
                                                         {"5.0", "5.0"},
                                                         {"-6.5", "-6.5"},
                                                         {"true", "true"},
                                                         {"[1,\"a\"]", "[1,\"a\"]"}};
  for (const auto &[json, text] : cases)
    EXPECT_EQ(text_form(parse_json_text(json)), text) << json;
  EXPECT_EQ(text_form(nullptr), "");
}

TEST(Values, WholeDecimalText) {
  EXPECT_EQ(parse_whole_decimal(" 7 "), 7);
  EXPECT_EQ(parse_whole_decimal("-12"), -12);
  EXPECT_EQ(parse_whole_decimal("+3"), 3);
  // Too many digits clamp to the integer limit instead of failing, which differs from 1e400 in
  // parse_decimal_number, where no value comes back.
  EXPECT_EQ(parse_whole_decimal("99999999999999999999999"), std::numeric_limits<int64_t>::max());
  for (const char *text : {"", " ", "4.0", "two", "1e3", "--1", "- 1", "0x10"})
    EXPECT_EQ(parse_whole_decimal(text), std::nullopt) << text;
}

TEST(Values, DecimalNumberText) {
  EXPECT_EQ(parse_decimal_number(" 1.5 "), 1.5);
  EXPECT_EQ(parse_decimal_number("-2e3"), -2000.0);
  EXPECT_EQ(parse_decimal_number(".5"), 0.5);
  EXPECT_EQ(parse_decimal_number("5."), 5.0);
  for (const char *text : {"", "abc", "inf", "nan", "1e400", "1,5", "e5", "."})
    EXPECT_EQ(parse_decimal_number(text), std::nullopt) << text;
}

TEST(Values, ReadInteger) {
  // A JSON number is cut toward zero, so -22.9 gives -22, but the quoted "22.0" gives no value
  // because text must be a whole decimal. Empty braces in the table mean an empty optional.
  const std::pair<const char *, std::optional<int64_t>> cases[] = {
      {"22", 22},        {"22.0", 22},
      {"22.9", 22},      {"-22.9", -22},
      {"\" 22 \"", 22},  {"\"22.0\"", {}},
      {"\"abc\"", {}},   {"true", 1},
      {"null", 0},       {"false", 0},
      {"\"\"", 0},       {"[1]", {}},
      {"{\"a\":1}", {}}, {"1e300", std::numeric_limits<int64_t>::max()}};
  for (const auto &[json, expected] : cases)
    EXPECT_EQ(read_integer(parse_json_text(json)), expected) << json;
  EXPECT_EQ(read_integer(nullptr), 0);
  EXPECT_EQ(read_integer(nullptr, std::nullopt), std::nullopt);
}

TEST(Values, ReadNumber) {
  EXPECT_EQ(read_number(parse_json_text("-3")), -3.0);
  EXPECT_EQ(read_number(parse_json_text("true")), 1.0);
  EXPECT_EQ(read_number(parse_json_text("false")), 0.0);
  EXPECT_EQ(read_number(parse_json_text("\" 2.5 \"")), 2.5);
  // Null has no number here, although read_integer turns it into 0.
  for (const char *json : {"null", "\"loud\"", "[]", "{}"})
    EXPECT_EQ(read_number(parse_json_text(json)), std::nullopt) << json;
  EXPECT_EQ(read_number(nullptr), std::nullopt);
}

TEST(Values, TruncationAndRounding) {
  EXPECT_EQ(truncate_to_integer(12.9), 12);
  EXPECT_EQ(truncate_to_integer(-0.5), 0);
  EXPECT_EQ(truncate_to_integer(-1e30), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(truncate_to_integer(std::nan("")), std::nullopt);
  EXPECT_EQ(round_half_even(0.5), 0.0);
  EXPECT_EQ(round_half_even(1.5), 2.0);
  EXPECT_EQ(round_half_even(2.5), 2.0);
  EXPECT_EQ(round_half_even(17.5), 18.0);
  EXPECT_EQ(round_half_even(66.5), 66.0);
  // 0.25 is exact in binary, so ten times it is the true tie 2.5, which goes to the even 2 and
  // gives 0.2.
  EXPECT_EQ(round_to_tenth(0.25), 0.2);
  EXPECT_EQ(round_to_tenth(2.46), 2.5);
  EXPECT_EQ(round_to_tenth(0.15), 0.1); // 0.15 is just below a tie
  EXPECT_EQ(round_to_tenth(0.35), 0.3); // 0.35 is just below a tie as well
  // The sign bit is asked for directly because -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(round_to_tenth(-0.04)));
  EXPECT_EQ(round_to_tenth(-6.0), -6.0);
}

} // namespace
} // namespace nimbrel
