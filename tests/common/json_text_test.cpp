#include "trial_free_app/common/json_text.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/json_oracle.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/utf8_text.h"

namespace nimbrel {
namespace {

struct FloatCase {
  double value;
  const char *text;
};

class FloatText : public ::testing::TestWithParam<FloatCase> {};

// The text must match exactly and also read back as the same double. Since -0.0 equals 0.0 in a
// comparison, only the text check guards the sign of zero.
TEST_P(FloatText, IsShortestRoundTripWithFractionOrExponent) {
  const auto &[value, text] = GetParam();
  EXPECT_EQ(format_double(value), text);
  EXPECT_EQ(std::strtod(text, nullptr), value);
}

// The values sit on both sides of each change of form: 0.0001 is written plainly but 1e-05 with an
// exponent, 1e15 plainly but 1e16 with one. 1234567890123456.7 is stored as the nearest double,
// which ends in .75, and its shortest text that reads back ends in .8.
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
  // Empty containers stay on one line as [] and {}, members keep the order they were added in
  // rather than the alphabet's, and no line break follows the last brace.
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
  // The explicit length 3 keeps the zero byte, at which a plain C string would end.
  EXPECT_EQ(json_compact(Json(std::string("a\0b", 3))), "\"a\\u0000b\"");
}

// Runs far longer than the writer's block of 16 KB, plain and multi-byte, reach the
// text whole and in order.
TEST(JsonText, RunsLongerThanTheWriteBlockStayWhole) {
  const std::string plain(40000, 'r');
  std::string wide;
  for (int i = 0; i < 10000; ++i)
    wide += "字";
  const std::string text = plain + "\n" + wide + "\"" + plain;
  const std::string quoted = "\"" + plain + "\\n" + wide + "\\\"" + plain + "\"";
  EXPECT_EQ(json_compact(Json(text)), quoted);
  EXPECT_EQ(json_pretty(Json::array({text, 1, text}), "\n"), "[\n  " + quoted + ",\n  1,\n  " + quoted + "\n]");
}

TEST(JsonText, IntegersStayIntegers) {
  // The last two are the largest signed and unsigned 64-bit values. A double cannot hold either
  // exactly, so a detour through floating point would change their digits.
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
  // The same after and before long plain runs.
  for (const std::string bad : {"\xff", "\xe5\x85", "\xed\xa0\x80", "\x80"}) {
    const std::string run(21, 'a');
    EXPECT_THROW(json_compact(Json(run + bad)), InvalidDataError);
    EXPECT_THROW(json_compact(Json(bad + run)), InvalidDataError);
    EXPECT_THROW(json_compact(Json(run + bad + run)), InvalidDataError);
  }
}

TEST(JsonText, ParsingAcceptsByteOrderMarkAndKeepsOrderAndNumberKinds) {
  // The three leading bytes are the UTF-8 byte order mark, which the parser has to skip.
  const Json parsed = parse_json_text("\xEF\xBB\xBF{\"b\": -6.0, \"a\": 2}");
  EXPECT_EQ(parsed.begin().key(), "b");
  // -6.0 stays a float although its value is whole, so writing it back keeps the ".0".
  EXPECT_TRUE(parsed["b"].is_number_float());
  EXPECT_TRUE(parsed["a"].is_number_integer());
  EXPECT_EQ(json_compact(parsed), "{\"b\":-6.0,\"a\":2}");
}

TEST(JsonText, ParseFailuresAreInvalidData) {
  // Besides broken syntax this covers empty input, a number too large for a double (1e400) and a
  // string with a byte that is not UTF-8.
  for (const char *text : {"", "{", "[1,]", "{\"a\": 1e400}", "\"\xff\"", "nul"})
    EXPECT_THROW(parse_json_text(text), InvalidDataError) << text;
}

// `depth` arrays, or objects holding one member each, inside one another.
std::string nested(int depth, bool objects) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += objects ? "{\"a\":" : "[";
  // The 1 in the middle opens no container, so `depth` is exactly the number of levels: depth 2
  // gives [[1]] or {"a":{"a":1}}.
  text += "1";
  text.append(static_cast<size_t>(depth), objects ? '}' : ']');
  return text;
}

TEST(JsonText, NestingDeeperThan256LevelsIsInvalidData) {
  const struct {
    int depth;
    bool accepted;
  } cases[] = {{255, true}, {256, true}, {257, false}, {100000, false}};
  for (const auto &nesting : cases)
    for (const bool objects : {false, true}) {
      // The limit counts arrays and objects alike. At depth 100000 the parser has to throw instead
      // of using up the stack.
      SCOPED_TRACE(std::to_string(nesting.depth) + (objects ? " objects" : " arrays"));
      const std::string text = nested(nesting.depth, objects);
      if (nesting.accepted) {
        EXPECT_EQ(json_compact(parse_json_text(text)), text);
      } else {
        EXPECT_THROW(parse_json_text(text), InvalidDataError);
      }
    }
  // Depth counts open containers only: many closed ones in a row are fine.
  std::string wide = "[";
  // Each round opens and closes two arrays, so the depth never passes 3 although over 20000 arrays
  // are opened in all. A counter that did not go down on closing would reject this text.
  for (int i = 0; i < 10000; ++i)
    wide += "[[]],";
  wide += "[]]";
  // 10000 elements from the loop and the last [] make 10001.
  EXPECT_EQ(parse_json_text(wide).size(), 10001u);
}

bool is_utf8(const std::string &text) {
  for (size_t at = 0; at < text.size();) {
    // A length of 0 means that no valid sequence starts here; otherwise the next one starts right
    // after it. Empty text passes.
    const size_t length = utf8_sequence_length(text, at);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

// A huge bad token is quoted as its first 200 characters, cut between characters.
TEST(JsonText, ParseErrorsQuoteAtMost200CharactersOfTheInput) {
  // The opening quote mark counts towards the 200 characters, hence 199 letters after it; for the
  // number it is the 1 and 199 zeros.
  const struct {
    const char *label;
    std::string text;
    std::string quoted_start;
  } cases[] = {
      {"bad escape", "\"" + std::string(1000000, 'y') + "\\q\"", "\"" + std::string(199, 'y')},
      {"number overflow", "1" + std::string(1000000, '0') + "e999999", "1" + std::string(199, '0')},
      {"unclosed text", "\"" + std::string(300000, 'x') + "\xff", "\"" + std::string(199, 'x')},
  };
  for (const auto &bad : cases) {
    SCOPED_TRACE(bad.label);
    try {
      parse_json_text(bad.text);
      FAIL() << "no error";
    } catch (const InvalidDataError &error) {
      const std::string message = error.what();
      // The size limit covers the whole message, so the token must not slip in uncut at a second
      // place either.
      EXPECT_LT(message.size(), 500u) << message.substr(0, 500);
      EXPECT_NE(message.find(bad.quoted_start + "..."), std::string::npos) << message;
    }
  }
  try {
    std::string wide_characters = "\"";
    for (int i = 0; i < 1000; ++i)
      wide_characters += "字";
    parse_json_text(wide_characters + "\xff");
    FAIL() << "no error";
  } catch (const InvalidDataError &error) {
    const std::string message = error.what();
    // The character used here takes three bytes, so a cut after 200 bytes would fall inside one:
    // the quote mark and 66 characters fill 199 bytes, and byte 200 would begin the next. Counting
    // characters avoids that.
    EXPECT_TRUE(is_utf8(message)) << message;
    std::string quoted = "\"";
    for (int i = 0; i < 199; ++i)
      quoted += "字";
    EXPECT_NE(message.find(quoted + "..."), std::string::npos) << message;
  }
  // Short tokens are quoted whole, as before.
  try {
    parse_json_text("[nul]");
  } catch (const InvalidDataError &error) {
    // The closing quote mark follows directly on the token, so no dots were added.
    EXPECT_NE(std::string(error.what()).find("nul]'"), std::string::npos) << error.what();
  }
}

// Objects keep their order and take the last of two equal keys; a member added to an
// object moves the others instead of copying them.
TEST(JsonText, ObjectsKeepOrderAndMoveTheirMembersWhenTheyGrow) {
  Json parsed = parse_json_text(R"({"b":1,"a":2,"b":3})");
  // The second "b" replaces the value but keeps the place of the first, so b stays ahead of a.
  EXPECT_EQ(json_compact(parsed), R"({"b":3,"a":2})");
  parsed.erase("b");
  // After the erase the new member goes to the end, not into the gap that "b" left.
  parsed["c"] = 4;
  EXPECT_EQ(json_compact(parsed), R"({"a":2,"c":4})");
  EXPECT_TRUE(parsed.contains("a"));
  EXPECT_EQ(parsed.count(std::string_view("c")), 1u);

  Json store = Json::object();
  store["cards"] = Json::array({1, 2, 3});
  // Points into the array's own storage. Moving the array hands that storage on, while a copy
  // would put the elements at a new address.
  const Json *first_card = &store["cards"][0];
  for (int i = 0; i < 100; ++i)
    store["member" + std::to_string(i)] = i;
  // A hundred added members make the object grow repeatedly, and the address still holds only if
  // each growth moved the array.
  EXPECT_EQ(&store["cards"][0], first_card);
  EXPECT_EQ(store.begin().key(), "cards");
  EXPECT_EQ(store.size(), 101u);
}

TEST(JsonText, ParsedDocumentWritesBackIdentically) {
  const std::string text = "{\n  \"cards\": [],\n  \"sfx\": [\n    {\n      \"volume_db\": -6.0,\n"
                           "      \"name\": \"門鈴\"\n    }\n  ],\n  \"insert_video_track\": 2\n}";
  EXPECT_EQ(json_pretty(parse_json_text(text), "\n"), text);
}

// A document of random shape from a fixed seed, so that its text is the same on every
// machine: strings cut from runs of every length, escapes and non-ASCII characters at
// every offset, doubles from random bits, integers of every size, nested and empty
// containers.
class RandomDocument {
public:
  Json value(int depth) {
    const uint64_t kind = next() % (depth >= 6 ? 6 : 8);
    switch (kind) {
    case 0: return text();
    case 1: return number();
    case 2: return static_cast<int64_t>(next()) >> (next() % 64);
    case 3: return next() >> (next() % 64);
    case 4: return next() % 2 == 0;
    case 5: return nullptr;
    case 6: {
      Json array = Json::array();
      for (uint64_t count = next() % 7; count > 0; --count)
        array.push_back(value(depth + 1));
      return array;
    }
    default: {
      Json object = Json::object();
      for (uint64_t count = next() % 7; count > 0; --count)
        object[text()] = value(depth + 1);
      return object;
    }
    }
  }

private:
  uint64_t next() { return bits_(); }

  std::string text() {
    static const std::string pieces[] = {"a",
                                         "Whoosh ",
                                         "\"",
                                         "\\",
                                         "/",
                                         "\n",
                                         "\r",
                                         "\t",
                                         "\b",
                                         "\f",
                                         "\x01",
                                         "\x1f",
                                         "\x7f",
                                         "é",
                                         "字卡",
                                         "\xF0\x9F\x94\x8A",
                                         std::string(1, '\0'),
                                         "/Users/editor/Nimbrel Free/audio_sources/9e1f2a3b4c5d6e7f8a9b0c.wav"};
    std::string text;
    for (uint64_t count = next() % 12; count > 0; --count)
      text += pieces[next() % std::size(pieces)];
    return text;
  }

  double number() {
    if (next() % 2 == 0)
      return static_cast<double>(static_cast<int64_t>(next() % 2000001) - 1000000) / 8.0;
    for (;;) {
      const uint64_t raw = next();
      double value = 0.0;
      std::memcpy(&value, &raw, sizeof value);
      if (std::isfinite(value))
        return value;
    }
  }

  std::mt19937_64 bits_{20261231};
};

// The writer against Python's json module (tests/support/json_oracle.h), which lays
// documents out alike. Where the two differ by design the tests bridge the gap:
// Python writes LF only (ours CR LF on Windows), its default separators are ", " and
// ": " (our compact form has none of the spaces, so Python is asked for "," and ":"),
// neither writes a final line break, and Python would write NaN, which our writer
// refuses (above), so no document here holds one.

// A document of every kind of value, as the writer and Python's json module lay it
// out: compact, pretty with LF, and pretty with CR LF as on Windows (Python's LF
// turned into CR LF). Each text also reads back as the document.
TEST(JsonText, RandomDocumentTextsAreWhatPythonWrites) {
  RandomDocument random;
  Json document = Json::array();
  for (int i = 0; i < 400; ++i)
    document.push_back(random.value(0));
  const std::string python_pretty = testing::python_json_text(document, testing::PythonLayout::pretty);
  const struct {
    const char *layout;
    std::string text;
    std::string python;
  } cases[] = {
      {"compact", json_compact(document), testing::python_json_text(document, testing::PythonLayout::compact)},
      {"pretty LF", json_pretty(document, "\n"), python_pretty},
      {"pretty CR LF", json_pretty(document, "\r\n"), testing::with_line_breaks(python_pretty, "\r\n")},
  };
  for (const auto &written : cases) {
    SCOPED_TRACE(written.layout);
    EXPECT_TRUE(testing::same_bytes(written.text, written.python));
    EXPECT_EQ(parse_json_text(written.text), document);
  }
}

// Every ASCII byte and some multi-byte characters at every offset of strings of
// every length up to three machine words, each written as a document of its own,
// side by side as Python writes the list of them.
TEST(JsonText, EscapesAtEveryOffsetAreWhatPythonWrites) {
  std::vector<std::string> specials = {"é", "字", "\xF0\x9F\x94\x8A"};
  for (int c = 0; c < 0x80; ++c)
    specials.emplace_back(1, static_cast<char>(c));
  Json texts = Json::array();
  std::string ours;
  for (const std::string &special : specials)
    for (size_t length = 0; length <= 24; ++length)
      for (size_t at = 0; at <= length; ++at) {
        const std::string text = std::string(at, 'x') + special + std::string(length - at, 'y');
        ours += (ours.empty() ? "[" : ",") + json_compact(Json(text));
        texts.push_back(text);
      }
  ours += "]";
  EXPECT_TRUE(testing::same_bytes(ours, testing::python_json_text(texts, testing::PythonLayout::compact)));
}

// Doubles on either side of the switches between the plain and the exponent form,
// and doubles from random bits, at any exponent and at exponents from about 1e-6 to
// 1e17, written as Python's repr writes them.
TEST(JsonText, DoublesAreWhatPythonWrites) {
  Json numbers = Json::array();
  for (const double edge : {1e16, 9999999999999998.0, 1e15, 0.0001, 9.999999999999999e-05, 1e-05, 5e-324,
                            2.2250738585072014e-308, 1.7976931348623157e308, 0.0, 0.5, 100.0, 123456789012345.6}) {
    numbers.push_back(edge);
    numbers.push_back(-edge);
  }
  std::mt19937_64 bits(20270104);
  while (numbers.size() < 6000) {
    const uint64_t raw = bits();
    double value = 0.0;
    std::memcpy(&value, &raw, sizeof value);
    if (!std::isfinite(value))
      continue;
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    numbers.push_back(value);
    numbers.push_back(std::ldexp(fraction, static_cast<int>(bits() % 80) - 20));
  }
  EXPECT_TRUE(
      testing::same_bytes(json_compact(numbers), testing::python_json_text(numbers, testing::PythonLayout::compact)));
}

} // namespace
} // namespace nimbrel
