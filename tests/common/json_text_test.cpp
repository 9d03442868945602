#include "trial_free_app/common/json_text.h"

#include <cmath>
#include <gtest/gtest.h>

#include "trial_free_app/common/errors.h"

namespace nimbrel {
namespace {

struct FloatCase {
  double value;
  const char *text;
};

class FloatText : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatText, IsShortestRoundTripWithFractionOrExponent) {
  const auto &[value, text] = GetParam();
  EXPECT_EQ(format_double(value), text);
  EXPECT_EQ(std::strtod(text, nullptr), value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatText,
    ::testing::Values(FloatCase{-6.0, "-6.0"}, FloatCase{0.25, "0.25"}, FloatCase{1e-05, "1e-05"},
                      FloatCase{0.0001, "0.0001"}, FloatCase{1e16, "1e+16"}, FloatCase{1e15, "1000000000000000.0"},
                      FloatCase{0.1 + 0.2, "0.30000000000000004"}, FloatCase{-0.0, "-0.0"}, FloatCase{0.0, "0.0"},
                      FloatCase{30.0, "30.0"}, FloatCase{123456.789, "123456.789"}, FloatCase{1.5e300, "1.5e+300"},
                      FloatCase{5e-324, "5e-324"}, FloatCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                      FloatCase{2.5e-7, "2.5e-07"}, FloatCase{1234567890123456.7, "1234567890123456.8"},
                      FloatCase{12345678901234567.0, "1.2345678901234568e+16"}));

TEST(JsonText, PrettyLayoutKeepsMemberOrderAndEmptyContainers) {
  Json document = Json::object();
  document["zeta"] = 1;
  document["alpha"] = Json::array({-6.0, true, nullptr, "字卡"});
  document["empty_list"] = Json::array();
  document["empty_object"] = Json::object();
  document["nested"] = {{"b", Json::array({1, 2})}};
  const char *expected = "{\n"
                         "  \"zeta\": 1,\n"
                         "  \"alpha\": [\n"
                         "    -6.0,\n"
                         "    true,\n"
                         "    null,\n"
                         "    \"字卡\"\n"
                         "  ],\n"
                         "  \"empty_list\": [],\n"
                         "  \"empty_object\": {},\n"
                         "  \"nested\": {\n"
                         "    \"b\": [\n"
                         "      1,\n"
                         "      2\n"
                         "    ]\n"
                         "  }\n"
                         "}";
  EXPECT_EQ(json_pretty(document, "\n"), expected);
  EXPECT_EQ(json_compact(document),
            "{\"zeta\":1,\"alpha\":[-6.0,true,null,\"字卡\"],\"empty_list\":[],\"empty_object\":{},"
            "\"nested\":{\"b\":[1,2]}}");
}

TEST(JsonText, PrettyUsesTheGivenLineBreak) {
  const Json document = {{"a", 1}, {"b", Json::array({2})}};
  EXPECT_EQ(json_pretty(document, "\r\n"), "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    2\r\n  ]\r\n}");
  EXPECT_EQ(json_pretty(Json::object(), "\n"), "{}");
}

TEST(JsonText, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  const std::string text = std::string("q\"b\\/n\nr\rt\tb\bf\fz") + '\x01' + '\x1f' + "\x7f" + "é插入";
  EXPECT_EQ(json_compact(Json(text)), "\"q\\\"b\\\\/n\\nr\\rt\\tb\\bf\\fz\\u0001\\u001f\x7f"
                                      "é插入\"");
  EXPECT_EQ(json_compact(Json(std::string("a\0b", 3))), "\"a\\u0000b\"");
}

TEST(JsonText, IntegersStayIntegers) {
  const Json document = Json::array({0, -5, 9223372036854775807LL, 18446744073709551615ULL});
  EXPECT_EQ(json_compact(document), "[0,-5,9223372036854775807,18446744073709551615]");
}

TEST(JsonText, RejectsWhatJsonCannotHold) {
  EXPECT_THROW(json_compact(Json(std::nan(""))), InvalidDataError);
  EXPECT_THROW(json_compact(Json(HUGE_VAL)), InvalidDataError);
  EXPECT_THROW(json_compact(Json(std::string("bad \xff byte"))), InvalidDataError);
  EXPECT_THROW(json_compact(Json(std::string("\xed\xa0\x80"))), InvalidDataError); // surrogate
  EXPECT_THROW(json_compact(Json(std::string("\xc0\xaf"))), InvalidDataError);     // overlong
  EXPECT_THROW(json_compact(Json(std::string("\xe5\x85"))), InvalidDataError);     // cut short
}

TEST(JsonText, ParsingAcceptsByteOrderMarkAndKeepsOrderAndNumberKinds) {
  const Json parsed = parse_json_text("\xEF\xBB\xBF{\"b\": -6.0, \"a\": 2}");
  EXPECT_EQ(parsed.begin().key(), "b");
  EXPECT_TRUE(parsed["b"].is_number_float());
  EXPECT_TRUE(parsed["a"].is_number_integer());
  EXPECT_EQ(json_compact(parsed), "{\"b\":-6.0,\"a\":2}");
}

TEST(JsonText, ParseFailuresAreInvalidData) {
  for (const char *text : {"", "{", "[1,]", "{\"a\": 1e400}", "\"\xff\"", "nul"})
    EXPECT_THROW(parse_json_text(text), InvalidDataError) << text;
}

TEST(JsonText, ParsedDocumentWritesBackIdentically) {
  const std::string text = "{\n  \"cards\": [],\n  \"sfx\": [\n    {\n      \"volume_db\": -6.0,\n"
                           "      \"name\": \"門鈴\"\n    }\n  ],\n  \"insert_video_track\": 2\n}";
  EXPECT_EQ(json_pretty(parse_json_text(text), "\n"), text);
}

} // namespace
} // namespace nimbrel
