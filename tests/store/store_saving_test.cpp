/*
 * Checks what a save leaves on disk: the exact bytes of the main file and its last-good copy, and
 * which of them can still be read after a step fails. The tests work in isolated folders, save a
 * document from one of the store builders, and read the files back as raw text or through the
 * reading rules. The parameterised test first saves an old store, lets a table row plant an
 * obstacle or pick a bad document, then compares both files with the states the row names. Its
 * rows pin the order of a save: the copy stays old until the main file has been replaced.
 */
#include <functional>

#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/json_oracle.h"
#include "tests/support/temporary_tokens.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::read_text_file;
using testing::write_text_file;

// Keys are set one by one because their order here is the order SAMPLE_TEXT expects in the file.
// The values cover escapes, non-ASCII text, a whole float, an exponent, null and empty containers;
// audio track 3 differs from the default 2.
Json sample_store() {
  Json card = Json::object();
  card["id"] = "c1";
  card["name"] = "標題 \"一\"\tA\\B";
  card["style_only"] = true;
  card["animation_stripped"] = 1;
  card["tags"] = Json::array();
  Json effect = Json::object();
  effect["id"] = "s1";
  effect["volume_db"] = -6.0;
  effect["fps"] = 29.97;
  effect["tiny"] = 1e-05;
  effect["mark_range"] = nullptr;
  effect["properties"] = Json::object();
  Json store = default_store();
  store["cards"].push_back(card);
  store["sfx"].push_back(effect);
  store["insert_audio_track"] = 3;
  return store;
}

// In a raw string the backslashes stand as they do in the file: \t here is two characters, where
// sample_store holds a single tab. Settings that sample_store leaves alone appear with their
// defaults.
const char SAMPLE_TEXT[] = R"({
  "cards": [
    {
      "id": "c1",
      "name": "標題 \"一\"\tA\\B",
      "style_only": true,
      "animation_stripped": 1,
      "tags": []
    }
  ],
  "sfx": [
    {
      "id": "s1",
      "volume_db": -6.0,
      "fps": 29.97,
      "tiny": 1e-05,
      "mark_range": null,
      "properties": {}
    }
  ],
  "insert_video_track": 2,
  "insert_audio_track": 3,
  "shortcut_insert_timeline": "Ctrl+Alt+1",
  "ui_language": "zh-TW"
})";

// The sample text with the platform's line breaks.
std::string sample_text() {
  std::string text;
  // Going through std::string leaves out the array's closing null, which a loop over the array
  // itself would copy into the text.
  for (const char c : std::string(SAMPLE_TEXT))
    text += c == '\n' ? std::string(platform_newline()) : std::string(1, c);
  return text;
}

// The folder's entries are compared as a whole list, so a leftover temporary file fails the test.
// The second save finds both files already in place and must again end with just two.
TEST(StoreSaving, WritesTheExactLayoutTwiceAndLeavesNoTemporaryFile) {
  testing::IsolatedFolders folders;
  const Json store = sample_store();
  save_local_store(store);
  EXPECT_EQ(store, sample_store()); // the caller's document is not touched
  EXPECT_EQ(read_text_file(local_store_path()), sample_text());
  EXPECT_EQ(read_text_file(last_good_store_path(local_store_path())), sample_text());
  EXPECT_EQ(folder_entries(folders.data()),
            (std::vector<std::string>{"trial_assets.json", "trial_assets.last_good.json"}));
  save_local_store(store);
  EXPECT_EQ(folder_entries(folders.data()).size(), 2u);
  EXPECT_EQ(load_local_store(), validated_store_from_path(local_store_path()));
}

TEST(StoreSaving, WritesTheDocumentUnfilteredAndUnknownKeysVanishAfterTheNextStart) {
  testing::IsolatedFolders folders;
  Json stored = sample_store();
  stored["cards"].push_back(Json{{"id", "compound"}, {"clip_type", "Compound Clip"}});
  stored["schema"] = "old";
  save_local_store(stored);
  // The six keys are the two lists and the four settings. The file itself holds a seventh,
  // "schema", so reading drops it without touching the file.
  EXPECT_EQ(validated_store_from_path(local_store_path()).size(), 6u);
  EXPECT_NE(read_text_file(local_store_path()).find("Compound Clip"), std::string::npos);

  // Reading filters and saving writes what it is given, so it takes this round trip to get the
  // unknown key and the compound clip out of the file.
  save_local_store(load_local_store());
  const std::string text = read_text_file(local_store_path());
  EXPECT_EQ(text.find("schema"), std::string::npos);
  EXPECT_EQ(text.find("Compound Clip"), std::string::npos);
}

// A plain file takes the path of the data folder itself, so no store file can be made beneath it.
// Its unchanged text shows that the save did not clear it away.
TEST(StoreSaving, AFolderThatCannotBeMadeFailsBeforeAnythingIsWritten) {
  testing::IsolatedFolders folders;
  write_text_file(folders.data(), "a file where the data folder must be");
  EXPECT_THROW(save_local_store(default_store()), FileSystemError);
  EXPECT_EQ(read_text_file(folders.data()), "a file where the data folder must be");
}

// One failure at each step of a save: afterwards the old or the new store can still
// be read, never neither.
struct InterruptedSave {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  std::string name;
  // Runs once the old store is saved and before `document` is called, so it can damage or block
  // files that already exist.
  std::function<void()> prepare;
  std::function<Json()> document;
  std::function<void(const std::exception &)> check_error;
  // The state of the file's bytes, not of their validity: "new" is the text of `document` even
  // where the reading rules refuse it.
  std::string main_after;      // "old", "new", "broken" or "folder"
  std::string last_good_after; // "old", "new" or "folder"
  // Can differ from main_after: a "new" main file that the reading rules refuse loads as "old",
  // from the copy.
  std::string loaded_after;    // "old", "new" or "" (the main file is a folder)
};

// Track 5 sets this store apart from the defaults (2) and from new_store (9), so a load that fell
// back to default values would match neither.
Json old_store() {
  Json store = default_store();
  store["insert_video_track"] = 5;
  return store;
}

Json new_store() {
  Json store = sample_store();
  store["insert_video_track"] = 9;
  return store;
}

// Text where a track number belongs passes the check of the temporary file but not the reading
// rules. The main file is therefore already replaced when the copy step throws.
Json with_unreadable_track() {
  Json store = new_store();
  store["insert_video_track"] = "4.0";
  return store;
}

// Builds a check that accepts Error and types derived from it; the pointer form of dynamic_cast
// gives null on a mismatch instead of throwing. With a null `text` the message is not compared.
// Only the pointer is captured, so the text must outlive the returned function.
template <class Error> std::function<void(const std::exception &)> raises(const char *text = nullptr) {
  return [text](const std::exception &error) {
    EXPECT_NE(dynamic_cast<const Error *>(&error), nullptr) << error.what();
    if (text != nullptr) {
      EXPECT_STREQ(error.what(), text);
    }
  };
}

// Puts a folder where a save expects a file. A missing path is no problem, since the removal's
// error is ignored, and the inner folder keeps the obstacle from being cleared by a plain remove,
// which takes only empty folders.
void make_folder_at(const fs::path &path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::create_directories(path / "inside");
}

class InterruptedSaves : public ::testing::TestWithParam<InterruptedSave> {};

TEST_P(InterruptedSaves, LeaveTheOldOrTheNewStoreReadable) {
  testing::IsolatedFolders folders;
  // Must be in force before prepare runs: main_temp and last_good_temp need to know a temporary
  // file's path ahead of the save that will use it.
  const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
  const fs::path main_file = local_store_path();
  const fs::path copy = last_good_store_path(main_file);
  save_local_store(old_store());
  const std::string old_text = read_text_file(main_file);
  const InterruptedSave &save = GetParam();
  save.prepare();

  const Json document = save.document();
  try {
    save_local_store(document);
    // FAIL returns from the test, so the file checks below run only after a save that threw.
    FAIL() << "no error";
  } catch (const std::exception &error) {
    save.check_error(error);
  }
  // Turns a state name into the bytes expected on disk; a folder is expected to read as no text.
  // The last return builds a std::string because a lambda's returns must all deduce the same type.
  const auto text_of = [&](const std::string &state) {
    if (state == "old")
      return old_text;
    if (state == "new")
      return json_pretty(document);
    return std::string(state == "broken" ? "{broken" : "");
  };
  // The length test comes first because size() - 4 is unsigned and would wrap round for a shorter
  // name, making compare throw.
  for (const auto &name : folder_entries(folders.data())) // a failed step removes its own temporary file
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      // A folder with this ending is the obstacle that prepare planted; a plain file would be one
      // the save left behind.
      EXPECT_TRUE(fs::is_directory(folders.data() / name)) << name;
    }
  // Checked apart from the text, since an empty file would read the same as a folder.
  EXPECT_EQ(fs::is_directory(main_file), save.main_after == "folder");
  EXPECT_EQ(read_text_file(main_file), text_of(save.main_after));
  EXPECT_EQ(fs::is_directory(copy), save.last_good_after == "folder");
  EXPECT_EQ(read_text_file(copy), text_of(save.last_good_after));
  if (save.last_good_after == "old") {
    EXPECT_EQ(validated_store_from_path(copy), old_store());
  }
  // Loading comes last because a load that falls back to the copy also rewrites the main file,
  // which would spoil the checks above.
  if (!save.loaded_after.empty()) {
    EXPECT_EQ(load_local_store(), save.loaded_after == "old" ? old_store() : validated_store_from_path(main_file));
  }
}

// A lambda rather than a constant, so that the path is worked out inside the running test, after
// its isolated folders are set up.
const auto main_temp = [] { return testing::TemporaryTokens::of(local_store_path()); };
const auto last_good_temp = [] { return testing::TemporaryTokens::of(last_good_store_path(local_store_path())); };

// The rows follow the steps of a save. Failures before the main file is replaced leave it as
// prepare left it, with the copy old; later ones leave a new main file. For example,
// copy_fails_the_reading_rules ends with main "new" and copy "old", and loads "old", because the
// main file holds the same refused track as the text meant for the copy.
INSTANTIATE_TEST_SUITE_P(
    Steps, InterruptedSaves,
    ::testing::Values(InterruptedSave{"existing_main_file_unreadable",
                                      [] { write_text_file(local_store_path(), "{broken"); }, new_store,
                                      raises<InvalidDataError>(), "broken", "old", "old"},
                      InterruptedSave{"main_temporary_file_blocked", [] { make_folder_at(main_temp()); }, new_store,
                                      raises<FileSystemError>(), "old", "old", "old"},
                      InterruptedSave{"written_text_not_an_object", [] {}, [] { return Json::array(); },
                                      raises<RuntimeError>(STORE_TEMP_CHECK_ERROR_TEXT), "old", "old", "old"},
                      InterruptedSave{"written_text_without_cards", [] {},
                                      [] {
                                        // This one is an object, unlike the array in the row
                                        // before, so it is the missing "cards" list that has to
                                        // stop it, with the same error text.
                                        return Json{{"sfx", Json::array()}};
                                      },
                                      raises<RuntimeError>(STORE_TEMP_CHECK_ERROR_TEXT), "old", "old", "old"},
                      InterruptedSave{"main_file_not_replaceable", [] { make_folder_at(local_store_path()); },
                                      new_store, raises<FileSystemError>(), "folder", "old", ""},
                      InterruptedSave{"last_good_temporary_file_blocked", [] { make_folder_at(last_good_temp()); },
                                      new_store, raises<FileSystemError>(), "new", "old", "new"},
                      InterruptedSave{"copy_fails_the_reading_rules", [] {}, with_unreadable_track,
                                      raises<InvalidDataError>(), "new", "old", "old"},
                      InterruptedSave{"last_good_not_replaceable",
                                      [] { make_folder_at(last_good_store_path(local_store_path())); }, new_store,
                                      raises<FileSystemError>(), "new", "folder", "new"}),
    [](const auto &info) { return info.param.name; });

// Broken JSON, or a sparse terabyte, which is refused without being read.
TEST(StoreSaving, ABrokenMainFileStopsTheSaveAndLeavesBothFiles) {
  for (const bool terabyte : {false, true}) {
    SCOPED_TRACE(terabyte ? "terabyte" : "broken JSON");
    testing::IsolatedFolders folders;
    save_local_store(old_store());
    // Both cases start from this unfinished text; the second then stretches the file to 2^40
    // bytes. The ULL suffix is needed there, as shifting a 32-bit int by 40 is undefined.
    write_text_file(local_store_path(), R"({"cards": [)");
    if (terabyte)
      fs::resize_file(local_store_path(), 1ULL << 40);
    const std::string copy_before = read_text_file(last_good_store_path(local_store_path()));
    EXPECT_THROW(save_local_store(new_store()), InvalidDataError);
    // Only the size is compared for the huge file, since reading it back would mean holding a
    // terabyte in memory.
    if (terabyte)
      EXPECT_EQ(fs::file_size(local_store_path()), 1ULL << 40);
    else
      EXPECT_EQ(read_text_file(local_store_path()), R"({"cards": [)");
    EXPECT_EQ(read_text_file(last_good_store_path(local_store_path())), copy_before);
    EXPECT_EQ(folder_entries(folders.data()).size(), 2u);
  }
}

// The first save leaves a main file known to be good, and that knowledge must not outlive a change
// made by someone else. The next save has to refuse "x", and the one after it has to accept 7.
TEST(StoreSaving, AMainFileChangedFromOutsideIsCheckedAgain) {
  testing::IsolatedFolders folders;
  save_local_store(old_store());
  write_text_file(local_store_path(), R"({"insert_video_track": "x"})");
  EXPECT_THROW(save_local_store(new_store()), InvalidDataError);
  // A single valid setting with no lists is enough to pass the reading rules, so this save goes
  // through and the load gives new_store's 9.
  write_text_file(local_store_path(), R"({"insert_video_track": 7})");
  save_local_store(new_store());
  EXPECT_EQ(load_local_store()["insert_video_track"], 9);
}

// A library of `records` title cards and sound effects as imports make them.
Json library_of(int records) {
  // Even numbers become cards and odd ones effects, so library_of(2000) holds 1000 of each.
  // Quotes, backslashes, tabs and non-ASCII text recur throughout, which puts escaping to work
  // across a long text.
  Json store = default_store();
  for (int i = 0; i < records; ++i) {
    const std::string n = std::to_string(i);
    if (i % 2 == 0) {
      store["cards"].push_back(Json{{"name", "片頭字卡 \"" + n + "\""},
                                    {"clip_type", "Text+"},
                                    {"drt_path", "C:\\Nimbrel Free\\card_imports\\字卡_" + n + ".drt"},
                                    {"style_only", true},
                                    {"animation_stripped", true},
                                    {"id", "3f2b8c1e9d7a4b6c8e0f1a2b3c4d" + n},
                                    {"width", 1920 + i}});
    } else {
      // Steps of 0.1 give many volumes with no exact binary form, so the writer has to choose
      // their digits. For i = 1001, i % 40 is 1 and the volume is about -5.9.
      store["sfx"].push_back(Json{{"id", "c0ffee00" + n},
                                  {"name", "Whoosh 音效\t" + n},
                                  {"file_path", "/Volumes/Media/SFX Library/whoosh_" + n + ".wav"},
                                  {"volume_db", -6.0 + 0.1 * (i % 40)},
                                  {"fps", 23.976},
                                  {"mark_range", {{"startFrame", i}, {"endFrame", 59 + i}, {"type", "audio"}}},
                                  {"properties", {{"Frames", 84 + i}, {"FPS", 24.0}, {"Comments", Json::array()}}}});
    }
  }
  store["insert_video_track"] = 3;
  return store;
}

// Values that each take another path through the writer, in one record.
Json awkward_store() {
  Json card = Json::object();
  // The null is added as a char because a literal converted to std::string ends at its first null.
  // The space after \x7f matters too: without it, the "e" of "end" would be read as another hex
  // digit.
  card["name"] = std::string("quote \" backslash \\ slash / tab \t cr \r lf \n nul ") + '\0' + " \x01\x1f\x7f end";
  card["zh"] = "標題字卡 🔊 é";
  // These sit on both sides of the switch to exponent form: 1e+15 is written out in full with
  // ".0", while 1e+16 and 1e-05 keep the exponent. Negative zero must keep its sign, and 5e-324 is
  // the smallest positive double.
  card["floats"] = Json::array({-6.0, 0.25, 1e-05, 1e+16, 1000000000000000.0, -0.0, 29.97, 5e-324});
  // The limits of signed and unsigned 64-bit integers. The lowest is written as a subtraction
  // because 9223372036854775808 does not fit in a long long literal.
  card["integers"] = Json::array({0, -1, 9223372036854775807LL, -9223372036854775807LL - 1, 18446744073709551615ULL});
  card["empty"] = Json::object({{"list", Json::array()}, {"object", Json::object()}, {"text", ""}});
  card["nested"] = Json::array({Json::array({Json::array({Json::object({{"deep", nullptr}})})}), false});
  Json store = default_store();
  store["cards"].push_back(card);
  store["sfx"].push_back(Json::object());
  store["ui_language"] = "en";
  return store;
}

// The texts of the small stores, with LF line breaks.
const char DEFAULTS_TEXT[] = "{\n"
                             "  \"cards\": [],\n"
                             "  \"sfx\": [],\n"
                             "  \"insert_video_track\": 2,\n"
                             "  \"insert_audio_track\": 2,\n"
                             "  \"shortcut_insert_timeline\": \"Ctrl+Alt+1\",\n"
                             "  \"ui_language\": \"zh-TW\"\n"
                             "}";
// Control characters below 0x20 are expected as escapes, while 0x7f, the slash and the non-ASCII
// text stand as raw bytes. Empty containers stay on one line, even inside an indented object.
const char AWKWARD_TEXT[] =
    "{\n"
    "  \"cards\": [\n"
    "    {\n"
    "      \"name\": \"quote \\\" backslash \\\\ slash / tab \\t cr \\r lf \\n nul \\u0000 \\u0001\\u001f\x7f"
    " end\",\n"
    "      \"zh\": \"標題字卡 🔊 é\",\n"
    "      \"floats\": [\n"
    "        -6.0,\n"
    "        0.25,\n"
    "        1e-05,\n"
    "        1e+16,\n"
    "        1000000000000000.0,\n"
    "        -0.0,\n"
    "        29.97,\n"
    "        5e-324\n"
    "      ],\n"
    "      \"integers\": [\n"
    "        0,\n"
    "        -1,\n"
    "        9223372036854775807,\n"
    "        -9223372036854775808,\n"
    "        18446744073709551615\n"
    "      ],\n"
    "      \"empty\": {\n"
    "        \"list\": [],\n"
    "        \"object\": {},\n"
    "        \"text\": \"\"\n"
    "      },\n"
    "      \"nested\": [\n"
    "        [\n"
    "          [\n"
    "            {\n"
    "              \"deep\": null\n"
    "            }\n"
    "          ]\n"
    "        ],\n"
    "        false\n"
    "      ]\n"
    "    }\n"
    "  ],\n"
    "  \"sfx\": [\n"
    "    {}\n"
    "  ],\n"
    "  \"insert_video_track\": 2,\n"
    "  \"insert_audio_track\": 2,\n"
    "  \"shortcut_insert_timeline\": \"Ctrl+Alt+1\",\n"
    "  \"ui_language\": \"en\"\n"
    "}";

// The saved file's text with LF line breaks, after checking that every line break in
// it is the platform's (no raw line break stands inside a string).
std::string lf_text_of(const std::string &saved) {
  std::string lf;
  for (size_t at = 0; at < saved.size(); ++at) {
    // With CRLF, "{\r\n}" becomes "{\n}": the match adds one LF and moves `at` on by one, and the
    // loop's own step passes the second byte. With a one-byte line break the extra move is zero.
    if (saved.compare(at, platform_newline().size(), platform_newline()) == 0) {
      lf += '\n';
      at += platform_newline().size() - 1;
    } else {
      EXPECT_NE(saved[at], '\n') << "a line break that is not the platform's at " << at;
      lf += saved[at];
    }
  }
  return lf;
}

// The main file and the last-good copy after each save of a run hold the text that
// Python's json module writes for the same store (json.dumps with ensure_ascii=False
// and indent=2: the same layout, LF line breaks, no final line break), whatever was
// saved before in the same process (a large store, a small one, an edited one); the
// small stores also hold their readable texts.
TEST(StoreSaving, SavedBytesAreWhatPythonWritesForATableOfStores) {
  // The folders are shared by all the saves, so each one after the first replaces the files of the
  // one before.
  testing::IsolatedFolders folders;
  const Json library = library_of(2000);
  Json edited = library;
  // In library_of's numbering this effect is i = 1001 and the card below is i = 6. The two edits
  // change the length of the text in both lists, while the other records stay the same.
  edited["sfx"][500]["volume_db"] = -12.5;
  edited["cards"][3]["name"] = "改名 \\ renamed";
  // The order matters: a short text follows a long one, and the first library returns after its
  // edited form, so anything carried over from an earlier save would show up as wrong bytes.
  const struct {
    const char *name;
    Json store;
    std::string text; // the whole text, when it is short enough to read
  } saves[] = {
      {"library", library, ""},
      {"defaults", default_store(), DEFAULTS_TEXT},
      {"awkward values", awkward_store(), AWKWARD_TEXT},
      {"edited library", edited, ""},
      {"library again", library, ""},
  };
  for (const auto &save : saves) {
    SCOPED_TRACE(save.name);
    save_local_store(save.store);
    const std::string saved = lf_text_of(read_text_file(local_store_path()));
    EXPECT_TRUE(testing::same_bytes(saved, testing::python_json_text(save.store, testing::PythonLayout::pretty)));
    // The library rows give no readable text and rest on the comparison with Python's output
    // alone.
    if (!save.text.empty()) {
      EXPECT_EQ(saved, save.text);
    }
    // Compared as raw bytes, so the copy must match the main file in its line breaks too, which
    // lf_text_of has evened out above.
    EXPECT_EQ(read_text_file(last_good_store_path(local_store_path())), read_text_file(local_store_path()));
  }
}

} // namespace
} // namespace nimbrel
