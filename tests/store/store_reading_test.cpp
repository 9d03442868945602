/*
 * Checks how validated_store_from_path turns a store file into a normalized document. Each table
 * case writes its text to store.json in a temporary folder and reads it back, expecting either an
 * exact compact JSON text or an InvalidDataError. The expected texts come from one builder that
 * fills in the defaults, so a case names only what differs. Plain tests then cover the error text,
 * unreadable paths and the independence of the documents default_store returns.
 */
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {

struct ReadCase {
  // Also becomes the test's name in GoogleTest, so it must be unique within the table and hold
  // only letters, digits and underscores.
  std::string name;
  std::string stored;   // file content
  std::string expected; // the normalized store, compact
};

// A normalized store with these lists and settings; the settings not given keep
// their defaults.
std::string normalized(const std::string &cards, const std::string &sfx, int video = 2, int audio = 2,
                       const std::string &shortcut = "Ctrl+Alt+1", const std::string &language = "zh-TW") {
  // The arguments are pasted in as they are: cards and sfx must already be compact JSON, and the
  // two texts must need no JSON escaping. The comparison is on text, so key order and spacing
  // count too.
  return R"({"cards":)" + cards + R"(,"sfx":)" + sfx + R"(,"insert_video_track":)" + std::to_string(video) +
         R"(,"insert_audio_track":)" + std::to_string(audio) + R"(,"shortcut_insert_timeline":")" + shortcut +
         R"(","ui_language":")" + language + R"("})";
}

std::string settings(int video, int audio) { return normalized("[]", "[]", video, audio); }
std::string shortcut(const std::string &text) { return normalized("[]", "[]", 2, 2, text); }
std::string language(const std::string &code) { return normalized("[]", "[]", 2, 2, "Ctrl+Alt+1", code); }

const std::string KEPT_CARD = R"({"id":"keep","style_only":true,"animation_stripped":true,"extra":[1,{"a":null}]})";
// Neither flag is the JSON value true, yet this card is kept: the text "no" and the number 1 count
// as set, and both come out unchanged.
const std::string KEPT_BOTH_SET = R"({"id":"set","style_only":"no","animation_stripped":1,"clip_type":"Text+"})";
// c1, c2 and c5 have both flags set, so only the compound mark can drop them: in clip_type, in
// asset_kind in capitals, or inside a list. c3 lacks animation_stripped and c4 has it false. The
// last three entries are not objects. KEPT_CARD and KEPT_BOTH_SET remain, in that order.
const std::string CARDS = "[" + KEPT_CARD +
                          R"(,{"id":"c1","clip_type":"Compound Clip","style_only":true,"animation_stripped":true})"
                          R"(,{"id":"c2","asset_kind":"COMPOUND","style_only":true,"animation_stripped":true})"
                          R"(,{"id":"c3","style_only":true})"
                          R"(,{"id":"c4","style_only":true,"animation_stripped":false})"
                          R"(,{"id":"c5","clip_type":["compound"],"style_only":true,"animation_stripped":true},)" +
                          KEPT_BOTH_SET + R"(,5,"card",null])";

class StoreReadRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StoreReadRules, NormalizesTheStoredDocument) {
  testing::TempDir dir;
  testing::write_text_file(dir / "store.json", GetParam().stored);
  EXPECT_EQ(json_compact(validated_store_from_path(dir / "store.json")), GetParam().expected);
}

// Track numbers: 0, 0.0, false and null count as unset and give 2; other numbers lose their
// fraction and are at least 1, so 3.9 gives 3 while 0.5 and -5 give 1. The shortcut keeps its
// outer spaces, and the number 5 becomes "5", but true gives the default. "EN-us" is read as en;
// "fr" falls back to zh-TW.
INSTANTIATE_TEST_SUITE_P(
    Documents, StoreReadRules,
    ::testing::Values(
        ReadCase{"empty_object", "{}", settings(2, 2)},
        ReadCase{"bom_and_crlf", "\xEF\xBB\xBF{\r\n  \"insert_video_track\": 3\r\n}", settings(3, 2)},
        ReadCase{"tracks_zero_and_null", R"({"insert_video_track":0,"insert_audio_track":null})", settings(2, 2)},
        ReadCase{"tracks_negative_and_fraction", R"({"insert_video_track":-5,"insert_audio_track":3.9})",
                 settings(1, 3)},
        ReadCase{"tracks_text", R"({"insert_video_track":"4","insert_audio_track":" 7 "})", settings(4, 7)},
        ReadCase{"tracks_true_and_half", R"({"insert_video_track":true,"insert_audio_track":0.5})", settings(1, 1)},
        ReadCase{"tracks_false_and_zero_float", R"({"insert_video_track":false,"insert_audio_track":0.0})",
                 settings(2, 2)},
        ReadCase{"shortcut_empty", R"({"shortcut_insert_timeline":""})", shortcut("Ctrl+Alt+1")},
        ReadCase{"shortcut_null", R"({"shortcut_insert_timeline":null})", shortcut("Ctrl+Alt+1")},
        ReadCase{"shortcut_chord_untrimmed", R"({"shortcut_insert_timeline":" Ctrl+Shift+F5 "})",
                 shortcut(" Ctrl+Shift+F5 ")},
        ReadCase{"shortcut_number", R"({"shortcut_insert_timeline":5})", shortcut("5")},
        ReadCase{"shortcut_true", R"({"shortcut_insert_timeline":true})", shortcut("Ctrl+Alt+1")},
        ReadCase{"language_en_us", R"({"ui_language":"EN-us"})", language("en")},
        ReadCase{"language_fr", R"({"ui_language":"fr"})", language("zh-TW")},
        ReadCase{"language_number", R"({"ui_language":5})", language("zh-TW")},
        ReadCase{"cards_filtered_in_order", R"({"cards":)" + CARDS + "}",
                 normalized("[" + KEPT_CARD + "," + KEPT_BOTH_SET + "]", "[]")},
        ReadCase{"sfx_objects_kept_whole", R"({"sfx":[{"id":"x","k":{"n":1.5}},"text",3,null,{}]})",
                 normalized("[]", R"([{"id":"x","k":{"n":1.5}},{}])")},
        ReadCase{"sfx_text", R"({"sfx":"text"})", settings(2, 2)},
        ReadCase{"sfx_object", R"({"sfx":{"id":"x"}})", settings(2, 2)},
        ReadCase{"sfx_number", R"({"sfx":7})", settings(2, 2)},
        ReadCase{"unknown_keys_dropped_and_keys_in_order",
                 R"({"ui_language":"en","zzz":1,"insert_audio_track":3,"sfx":[],"schema":"v9","cards":[]})",
                 normalized("[]", "[]", 2, 3, "Ctrl+Alt+1", "en")}),
    [](const auto &info) { return info.param.name; });

class InvalidStores : public ::testing::TestWithParam<std::pair<const char *, std::string>> {};

TEST_P(InvalidStores, AreInvalidData) {
  testing::TempDir dir;
  testing::write_text_file(dir / "store.json", GetParam().second);
  EXPECT_THROW(validated_store_from_path(dir / "store.json"), InvalidDataError);
}

// A cards value that is not a list is refused, while a wrong sfx value above just gives an empty
// list. The track text "4.0" is refused although "4" is read as 4. In not_utf8 the JSON structure
// is complete, but the byte 0xFF cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(Documents, InvalidStores,
                         ::testing::Values(std::pair("array", "[]"), std::pair("text", R"("store")"),
                                           std::pair("cards_null", R"({"cards":null})"),
                                           std::pair("cards_object", R"({"cards":{}})"),
                                           std::pair("cards_false", R"({"cards":false})"),
                                           std::pair("track_decimal_text", R"({"insert_video_track":"4.0"})"),
                                           std::pair("track_word", R"({"insert_audio_track":"two"})"),
                                           std::pair("track_list", R"({"insert_audio_track":[1]})"),
                                           std::pair("broken_json", R"({"cards":[)"),
                                           std::pair("not_utf8", "{\"sfx\":[{\"name\":\"\xff\"}]}"),
                                           std::pair("empty_file", "")),
                         [](const auto &info) { return std::string(info.param.first); });

TEST(StoreReadRules, TheFormatErrorCarriesTheUserText) {
  testing::TempDir dir;
  testing::write_text_file(dir / "store.json", "[]");
  try {
    validated_store_from_path(dir / "store.json");
    FAIL() << "no error";
  } catch (const InvalidDataError &error) {
    EXPECT_STREQ(error.what(), STORE_FORMAT_ERROR_TEXT);
  }
  // A missing file or a folder raises a different error type from bad content, so callers can tell
  // the two apart.
  EXPECT_THROW(validated_store_from_path(dir / "missing.json"), FileSystemError);
  EXPECT_THROW(validated_store_from_path(dir.path()), FileSystemError);
}

TEST(StoreReadRules, DefaultsAreANewDocumentInKeyOrder) {
  Json first = default_store();
  EXPECT_EQ(json_compact(first), settings(2, 2));
  // Changing one returned document must not reach the next; a shared default would show the added
  // card here.
  first["cards"].push_back(1);
  EXPECT_EQ(default_store()["cards"], Json::array());
}

} // namespace
} // namespace nimbrel
