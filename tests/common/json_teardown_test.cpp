#include "trial_free_app/common/json_teardown.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/allocation_ceiling.h"

namespace nimbrel {
namespace {
using testing::AllocationCeiling;

constexpr std::size_t RECORD_ONLY = SIZE_MAX / 2;
// Longer than a string holds in place: freeing it frees a block of its own.
const std::string LONG_TEXT = "\"" + std::string(40, 'x') + "\"";

// 256 levels: arrays and objects in turn, each with a long string, a number, a null
// and empty containers beside the next level down, and an array of one string last.
std::string deep_text() {
  std::string open;
  std::string close;
  for (int level = 1; level < MAX_JSON_DEPTH; ++level) {
    if (level % 2 == 1) {
      open += "[" + LONG_TEXT + ",1.5,null,{},";
      close = ",[]]" + close;
    } else {
      open += "{\"s\":" + LONG_TEXT + ",\"e\":[],\"next\":";
      close = ",\"n\":7}" + close;
    }
  }
  return open + "[" + LONG_TEXT + "]" + close;
}

// One array of 100,000 values and one object of 20,000 members.
std::string wide_text() {
  std::string text = "{\"list\":[";
  for (int i = 0; i < 100000; ++i)
    text += (i == 0 ? "" : ",") + (i % 3 == 0 ? LONG_TEXT : std::to_string(i));
  text += "],\"members\":{";
  for (int i = 0; i < 20000; ++i)
    text += (i == 0 ? "\"" : ",\"") + std::string(20, 'k') + std::to_string(i) + "\":" + (i % 2 ? "[1,{}]" : "{}");
  return text + "}}";
}

// Records as a library holds them: objects in arrays, with objects and arrays inside.
std::string mixed_text() {
  std::string records;
  for (int i = 0; i < 5000; ++i)
    records += (i == 0 ? "" : ",") + std::string("{\"id\":") + LONG_TEXT +
               ",\"mark_range\":{\"startFrame\":12,\"endFrame\":59,\"type\":\"audio\"},\"tags\":[" + LONG_TEXT +
               ",[[],{\"a\":[" + LONG_TEXT + "]}]],\"volume_db\":-6.0}";
  return "[{\"cards\":[" + records + "],\"sfx\":[" + records + "]},[" + records + "]]";
}

// A document as the reader builds it, deep, wide or both, is emptied without one
// request for memory, down to an empty array or object of the same kind.
TEST(JsonTeardown, EmptiesADocumentWithoutTakingMemory) {
  const struct {
    const char *name;
    std::string text;
  } cases[] = {{"deep", deep_text()}, {"wide", wide_text()}, {"mixed", mixed_text()}};
  for (const auto &[name, text] : cases) {
    SCOPED_TRACE(name);
    Json document = parse_json_text(text);
    const Json::value_t type = document.type();
    {
      const AllocationCeiling watch(RECORD_ONLY);
      tear_down_json(document);
      EXPECT_EQ(watch.largest_request(), 0u);
    }
    EXPECT_EQ(document.type(), type);
    EXPECT_TRUE(document.empty());
  }
}

// A document made in code may nest deeper than the reader allows: below that depth
// it is freed the library's way, and still emptied whole.
TEST(JsonTeardown, EmptiesADocumentDeeperThanTheReaderAllows) {
  Json document = Json::array({LONG_TEXT});
  for (int level = 0; level < 2 * MAX_JSON_DEPTH; ++level)
    document = Json::array({LONG_TEXT, std::move(document), level});
  tear_down_json(document);
  EXPECT_EQ(document, Json::array());
}

} // namespace
} // namespace nimbrel
