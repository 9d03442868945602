/*
 * Checks the move of a legacy data folder into a new one, first the rewriting of paths as text,
 * then the copying on real temporary folders. The copy tests show an order that matters: the asset
 * folders go first and trial_assets.json comes after them, with its paths rewritten. That store
 * file in the data folder is the mark of a finished migration, so a run that fails before it is
 * written can be repeated. Entries that are links or special files end up in a list of skipped
 * paths, while failed copies are gathered into one error.
 */
#include "trial_free_app/main/core/legacy_migration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_env.h"
#include "trial_free_app/common/errors.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::read_text_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text_file;

// A path counts as legacy when its whole leading folders match, after doubled slashes and "."
// parts are dropped. Below the legacy folder, waveforms and prepared_audio move under
// preview_cache, and that first folder is matched without letter case even here:
// Waveforms/k_320x96.png becomes preview_cache/waveforms/k_320x96.png. Other folders keep their
// name, and a path already under preview_cache does not get a second one. Text that is no legacy
// path comes back unchanged.
TEST(LegacyPathRewrite, PathsUnderTheLegacyFolderMoveToTheirNewPlace) {
  const fs::path legacy = "/home/u/TessoraTrial", data = "/opt/app";
  const std::pair<const char *, const char *> cases[] = {
      {"/home/u/TessoraTrial/Waveforms/k_320x96.png", "/opt/app/preview_cache/waveforms/k_320x96.png"},
      {"/home/u/TessoraTrial/prepared_audio/a.wav", "/opt/app/preview_cache/prepared_audio/a.wav"},
      {"/home/u/TessoraTrial/card_imports/x/Card.drt", "/opt/app/card_imports/x/Card.drt"},
      {"/home/u/TessoraTrial/preview_cache/waveforms/k.png", "/opt/app/preview_cache/waveforms/k.png"},
      {"/home/u//TessoraTrial/./audio_sources/b.wav", "/opt/app/audio_sources/b.wav"},
      {"/home/u/TessoraTrial/", "/opt/app"},
      {"/home/u/TessoraTrial", "/opt/app"},
      {"/home/u/TessoraTrial2/x.wav", "/home/u/TessoraTrial2/x.wav"}, // a shared prefix is not a folder
      {"/home/u/tessoratrial/x.wav", "/home/u/tessoratrial/x.wav"},   // letter case counts off Windows
      {"/elsewhere/x.wav", "/elsewhere/x.wav"},
      {"Card name", "Card name"},
      {"", ""},
  };
  for (const auto &[before, after] : cases)
    EXPECT_EQ(_rewrite_legacy_data_paths(before, legacy, data), after) << before;
}

// The Windows rules are passed in explicitly, so these cases do not depend on the system the test
// runs on. Slashes of both kinds match and the result has backslashes. The moved folder takes its
// new spelling while the rest keeps its own: PREPARED_AUDIO\Mix.WAV ends as
// prepared_audio\Mix.WAV. Drive and share belong to the match, so the same folders on D: or under
// \\nas\other are left as they are.
TEST(LegacyPathRewrite, WindowsPathsMatchWithoutLetterCaseAndKeepTheirShares) {
  const struct {
    const char *legacy, *data, *before, *after;
  } cases[] = {
      {"C:\\Users\\me\\AppData\\Local\\TessoraTrial", "D:\\Free",
       "c:/users/ME/appdata/local/tessoratrial/Waveforms/k.png", "D:\\Free\\preview_cache\\waveforms\\k.png"},
      {"C:\\Users\\me\\AppData\\Local\\TessoraTrial", "D:\\Free",
       "C:\\Users\\me\\AppData\\Local\\TessoraTrial\\PREPARED_AUDIO\\Mix.WAV",
       "D:\\Free\\preview_cache\\prepared_audio\\Mix.WAV"},
      {"C:\\Users\\me\\AppData\\Local\\TessoraTrial", "D:\\Free", "C:/Users/me/AppData/Local/TessoraTrial/",
       "D:\\Free"},
      {"C:\\Users\\me\\AppData\\Local\\TessoraTrial", "D:\\Free", "D:\\Users\\me\\AppData\\Local\\TessoraTrial\\a.wav",
       "D:\\Users\\me\\AppData\\Local\\TessoraTrial\\a.wav"},
      {"\\\\nas\\home\\TessoraTrial", "\\\\nas\\portable\\Free", "\\\\NAS\\Home\\tessoratrial\\card_imports\\x\\c.drt",
       "\\\\nas\\portable\\Free\\card_imports\\x\\c.drt"},
      {"\\\\nas\\home\\TessoraTrial", "\\\\nas\\portable\\Free", "//nas/home/TessoraTrial/waveforms/w.png",
       "\\\\nas\\portable\\Free\\preview_cache\\waveforms\\w.png"},
      {"\\\\nas\\home\\TessoraTrial", "E:\\Free", "\\\\nas\\other\\TessoraTrial\\a.wav",
       "\\\\nas\\other\\TessoraTrial\\a.wav"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(_rewrite_legacy_data_paths(c.before, c.legacy, c.data, PathRules::windows), c.after) << c.before;
}

TEST(LegacyPathRewrite, ObjectsAndArraysKeepTheirShapeAndOrder) {
  // "/L/key" is a key that looks like a legacy path: values are rewritten at any depth, keys are
  // not.
  const Json store = Json::parse(R"({"zeta": {"preview_path": "/L/card_imports/a.png", "/L/key": 5},
    "cards": [true, null, -6.0, ["/L/waveforms/w.png"]], "alpha": "/L"})");
  const Json rewritten = _rewrite_legacy_data_paths(store, "/L", "/D");
  // Compared as dumped text, where a change in the written order of the keys would show, and where
  // -6.0 differs from -6 although the numbers are equal.
  EXPECT_EQ(rewritten.dump(), Json::parse(R"({"zeta": {"preview_path": "/D/card_imports/a.png", "/L/key": 5},
    "cards": [true, null, -6.0, ["/D/preview_cache/waveforms/w.png"]], "alpha": "/D"})")
                                  .dump());
}

// A legacy folder and an empty data folder of one test.
class LegacyMigration : public ::testing::Test {
protected:
  // The legacy folder is not made here: each test builds what it needs, and the guard test starts
  // from its absence.
  void SetUp() override { fs::create_directories(data); }
  // Drops the list of skipped entries; a test that needs it calls migrate_legacy_data itself.
  bool migrate() { return migrate_legacy_data(legacy, data).migrated; }

  // Must stay declared before legacy and data: members are initialised in the order of their
  // declaration, and both paths are built from it.
  TempDir dir;
  fs::path legacy = dir / "TessoraTrial", data = dir / "data";
};

TEST_F(LegacyMigration, EverythingIsCopiedOnceAndTheStorePathsRewritten) {
  write_text_file(legacy / "card_imports" / "x" / "card.drt", "drt");
  write_text_file(legacy / "audio_sources" / "a.wav", "wav");
  write_text_file(legacy / "waveforms" / "k.png", "png");
  write_text_file(legacy / "prepared_audio" / "p.wav", "prepared");
  const std::string drt = (legacy / "card_imports" / "x" / "card.drt").string();
  // The store begins with a UTF-8 byte order mark, which must not make it unreadable.
  write_text_file(legacy / "trial_assets.json", "\xEF\xBB\xBF{\"cards\": [{\"drt_path\": \"" + drt +
                                                    "\", \"name\": \"插入\"}], \"volume_db\": -6.0}");
  write_text_file(legacy / "trial_assets.last_good.json", "[]");
  // Two days back, so that a copy stamped with the time of the test cannot match by accident.
  const auto old_time = fs::last_write_time(legacy / "audio_sources" / "a.wav") - std::chrono::hours(48);
  fs::last_write_time(legacy / "audio_sources" / "a.wav", old_time);

  EXPECT_TRUE(migrate());
  EXPECT_EQ(read_text_file(data / "card_imports" / "x" / "card.drt"), "drt");
  EXPECT_EQ(read_text_file(data / "preview_cache" / "waveforms" / "k.png"), "png");
  EXPECT_EQ(read_text_file(data / "preview_cache" / "prepared_audio" / "p.wav"), "prepared");
  EXPECT_EQ(fs::last_write_time(data / "audio_sources" / "a.wav"), old_time);
  // The store is written anew from its parsed content, not copied byte for byte: the byte order
  // mark is gone, the indent is two spaces, the Chinese name is not escaped and -6.0 keeps its
  // fraction. The drt_path now points into the data folder.
  EXPECT_EQ(read_text_file(data / "trial_assets.json"),
            "{\n  \"cards\": [\n    {\n      \"drt_path\": \"" + (data / "card_imports" / "x" / "card.drt").string() +
                "\",\n      \"name\": \"插入\"\n    }\n  ],\n  \"volume_db\": -6.0\n}");
  EXPECT_EQ(read_text_file(data / "trial_assets.last_good.json"), "[]");
  EXPECT_EQ(read_text_file(legacy / "trial_assets.last_good.json"), "[]"); // the legacy folder is only read

  // Added after the first run, so that a second copy would leave a trace in the data folder.
  write_text_file(legacy / "audio_sources" / "newer.wav", "newer");
  EXPECT_FALSE(migrate()); // the store file marks a finished migration
  EXPECT_FALSE(fs::exists(data / "audio_sources" / "newer.wav"));
}

// Without a store in the legacy folder no run leaves the mark of a finished migration, so the
// second call copies again. It merges: k.png is overwritten and goes from "one" to "two", while
// mine.png, which the legacy folder does not have, stays.
TEST_F(LegacyMigration, FoldersAloneAreCopiedAgainAtEveryStartUntilAStoreExists) {
  write_text_file(legacy / "waveforms" / "k.png", "one");
  EXPECT_TRUE(migrate());
  EXPECT_FALSE(fs::exists(data / "trial_assets.json"));
  write_text_file(legacy / "waveforms" / "k.png", "two");
  write_text_file(data / "preview_cache" / "waveforms" / "mine.png", "kept");
  EXPECT_TRUE(migrate());
  EXPECT_EQ(read_text_file(data / "preview_cache" / "waveforms" / "k.png"), "two");
  EXPECT_EQ(read_text_file(data / "preview_cache" / "waveforms" / "mine.png"), "kept");
}

// The steps build on each other, so that one guard at a time decides: the legacy folder is first
// missing, then empty, then has a file but is its own target, and last the data folder already has
// a store. Keep this order when adding a case.
TEST_F(LegacyMigration, GuardsStopItBeforeAnythingIsTouched) {
  EXPECT_FALSE(migrate()); // no legacy folder
  fs::create_directories(legacy);
  EXPECT_FALSE(migrate()); // nothing to copy
  write_text_file(legacy / "audio_sources" / "a.wav", "wav");
  EXPECT_FALSE(migrate_legacy_data(legacy, legacy).migrated);
  // The same folder spelled with a "." part and a trailing separator, so comparing the two paths
  // as plain text would not be enough.
  EXPECT_FALSE(migrate_legacy_data(legacy, dir / "." / "TessoraTrial" / "").migrated);
  fs::create_directory_symlink(legacy, dir / "link");
  EXPECT_FALSE(migrate_legacy_data(legacy, dir / "link").migrated); // the same folder under another name
  // An empty object is enough: it is the presence of the store that stops the migration, whatever
  // it lists.
  write_text_file(data / "trial_assets.json", "{}");
  EXPECT_FALSE(migrate());
  EXPECT_FALSE(fs::exists(data / "audio_sources"));
}

TEST_F(LegacyMigration, AChosenDataFolderNeverReceivesLegacyData) {
  write_text_file(legacy / "audio_sources" / "a.wav", "wav");
  // LOCALAPPDATA is the parent of a TessoraTrial folder that has a file to copy, so the refusal
  // below is not for want of legacy data. The call takes no folders and has to find them through
  // the environment.
  ScopedEnv local("LOCALAPPDATA", dir.path().string());
  ScopedEnv chosen("TESSORA_TRIAL_DATA_DIR", data.string());
  EXPECT_FALSE(migrate_legacy_local_data().migrated);
  EXPECT_FALSE(fs::exists(data / "audio_sources"));
}

// The file that fails stands between two that can be copied: c.wav arriving after b.wav failed
// shows that the error is held back until the tree is done. The message names b.wav and not a.wav,
// which was copied.
TEST_F(LegacyMigration, AFileThatCannotBeCopiedIsNamedAfterTheRestOfItsTree) {
  write_text_file(legacy / "audio_sources" / "a.wav", "a");
  write_text_file(legacy / "audio_sources" / "b.wav", "b");
  write_text_file(legacy / "audio_sources" / "c.wav", "c");
  fs::create_directories(data / "audio_sources" / "b.wav"); // a folder where the file must go
  write_text_file(legacy / "trial_assets.json", "{}");
  try {
    migrate();
    FAIL() << "no error";
  } catch (const FileSystemError &error) {
    const std::string message = error.what();
    EXPECT_NE(message.find((legacy / "audio_sources" / "b.wav").string()), std::string::npos) << message;
    EXPECT_EQ(message.find("a.wav"), std::string::npos) << message;
  }
  EXPECT_EQ(read_text_file(data / "audio_sources" / "a.wav"), "a");
  EXPECT_EQ(read_text_file(data / "audio_sources" / "c.wav"), "c");
  // The store is not written after a failed copy. Were it there, the next start would take the
  // migration as finished and b.wav would stay behind for good.
  EXPECT_FALSE(fs::exists(data / "trial_assets.json"));
}

// The folders are copied before the store is parsed, so c.drt is already in place when the error
// comes. With no store in the data folder, a later start tries again.
TEST_F(LegacyMigration, AnUnreadableStoreStopsItAndLeavesWhatWasCopied) {
  write_text_file(legacy / "card_imports" / "c.drt", "drt");
  write_text_file(legacy / "trial_assets.json", "{not json");
  EXPECT_THROW(migrate(), InvalidDataError);
  EXPECT_TRUE(fs::exists(data / "card_imports" / "c.drt"));
  EXPECT_FALSE(fs::exists(data / "trial_assets.json"));
}

// Links (to a folder outside, to a file, back up the tree, into the data folder) and
// special files are left out and named, never followed: nothing of what they lead to
// is copied, and the rest of the tree is.
TEST_F(LegacyMigration, LinksAndSpecialFilesAreSkippedAndNamed) {
  write_text_file(dir / "outside" / "secret.txt", "outside");
  write_text_file(legacy / "audio_sources" / "sub" / "a.wav", "a");
  // Lies where the into_data link leads, and must still be the sole entry of its folder at the
  // end.
  write_text_file(data / "card_imports" / "mine.drt", "mine");
  fs::create_directory_symlink(dir / "outside", legacy / "audio_sources" / "etc");
  fs::create_symlink(dir / "outside" / "secret.txt", legacy / "audio_sources" / "linked.wav");
  // Points back to a folder above itself, so a walk that followed it would go round in circles.
  fs::create_directory_symlink(legacy / "audio_sources", legacy / "audio_sources" / "sub" / "loop");
  fs::create_directory_symlink(data, legacy / "audio_sources" / "into_data");
  // Opening a FIFO to read waits for a writer, and there is none here: a copy that opened it would
  // hang.
  ASSERT_EQ(::mkfifo((legacy / "audio_sources" / "pipe").c_str(), 0600), 0);
  // Here the top folder of a tree is itself a link, and the next line does the same for a single
  // file beside the folders.
  fs::create_directory_symlink(dir / "outside", legacy / "waveforms");
  fs::create_symlink(dir / "outside" / "secret.txt", legacy / "trial_assets.last_good.json");

  const LegacyMigrationResult result = migrate_legacy_data(legacy, data);
  EXPECT_TRUE(result.migrated);
  // The order is part of the check: the entries of audio_sources sorted by path, so that sub/loop
  // follows pipe, then the waveforms folder, then the single file.
  EXPECT_EQ(result.skipped,
            (std::vector<fs::path>{legacy / "audio_sources" / "etc", legacy / "audio_sources" / "into_data",
                                   legacy / "audio_sources" / "linked.wav", legacy / "audio_sources" / "pipe",
                                   legacy / "audio_sources" / "sub" / "loop", legacy / "waveforms",
                                   legacy / "trial_assets.last_good.json"}));
  EXPECT_EQ(testing::folder_entries(data / "audio_sources"), (std::vector<std::string>{"sub"}));
  EXPECT_EQ(testing::folder_entries(data / "audio_sources" / "sub"), (std::vector<std::string>{"a.wav"}));
  EXPECT_FALSE(fs::exists(data / "preview_cache" / "waveforms" / "secret.txt"));
  EXPECT_FALSE(fs::exists(data / "trial_assets.last_good.json"));
  EXPECT_EQ(testing::folder_entries(data / "card_imports"), (std::vector<std::string>{"mine.drt"}));
  // Seven entries are below the limit of ten names, so no closing count is added.
  EXPECT_EQ(skipped_entries_field(result.skipped).size(), 7u);
}

TEST(LegacyMigrationEvent, NamesTenSkippedEntriesAndCountsTheRest) {
  std::vector<fs::path> skipped;
  for (int i = 0; i < 12; ++i)
    skipped.push_back("/L/audio_sources/link" + std::to_string(i));
  const Json field = skipped_entries_field(skipped);
  // Twelve entries give ten names, link0 to link9, and one closing text for the other two.
  ASSERT_EQ(field.size(), 11u);
  EXPECT_EQ(field[9], "/L/audio_sources/link9");
  EXPECT_EQ(field[10], "... and 2 more");
}

// The message of the FileSystemError that `action` throws.
template <class Action> std::string file_system_error_of(Action action) {
  // Another type of exception is not caught here and fails the calling test.
  try {
    action();
  } catch (const FileSystemError &error) {
    return error.what();
  }
  // Reached when the action returned without an error. FAIL() would not compile here, as it
  // returns without a value from a function that has to give one.
  ADD_FAILURE() << "no error";
  return {};
}

// The target of card_imports, data/card_imports, lies inside card_imports itself, so a plain
// recursive copy would keep finding what it has just written. The run must end with an error that
// says so, yet still copy c.drt. The last check looks for a second round of nesting,
// portable/card_imports/portable, and leaves open whether the first folder was made.
TEST(LegacyMigrationInside, ADataFolderInsideTheLegacyTreeIsNotCopiedIntoItself) {
  TempDir dir;
  const fs::path legacy = dir / "TessoraTrial", data = legacy / "card_imports" / "portable";
  write_text_file(legacy / "card_imports" / "c.drt", "drt");
  fs::create_directories(data / "card_imports");

  const std::string message = file_system_error_of([&] { migrate_legacy_data(legacy, data); });
  EXPECT_NE(message.find("inside a folder that is being written"), std::string::npos) << message;
  EXPECT_EQ(read_text_file(data / "card_imports" / "c.drt"), "drt");
  EXPECT_FALSE(fs::exists(data / "card_imports" / "portable" / "card_imports" / "portable"));
}

TEST_F(LegacyMigration, TheErrorListsTenFailuresAndCountsTheRest) {
  for (int i = 0; i < 13; ++i) {
    // Counting from 100 gives names of equal length, so their order as text is the order of their
    // numbers: f100 to f112.
    const std::string name = "f" + std::to_string(100 + i) + ".wav";
    write_text_file(legacy / "audio_sources" / name, "x");
    fs::create_directories(data / "audio_sources" / name); // a folder where the file must go
  }
  const std::string message = file_system_error_of([&] { migrate(); });
  // Of the 13 failures the first ten are listed, f100 to f109; f110 to f112 are left to the count,
  // which is the last line of the message.
  EXPECT_NE(message.find("f109.wav"), std::string::npos) << message;
  EXPECT_EQ(message.find("f110.wav"), std::string::npos) << message;
  EXPECT_EQ(message.substr(message.rfind('\n') + 1), "... and 3 more");
}

// A legacy store nested deeper than 256 levels is invalid data, like any other store
// that is not JSON.
TEST_F(LegacyMigration, AStoreNestedDeeperThan256LevelsIsInvalidData) {
  const struct {
    int levels;
    bool readable;
  } cases[] = {{255, true}, {256, true}, {257, false}, {100000, false}};
  for (const auto &nesting : cases) {
    SCOPED_TRACE(nesting.levels);
    // A store left by the readable case before would mark the migration as finished, and the next
    // migrate() would return false without reading the new store.
    fs::remove_all(data);
    fs::create_directories(data);
    // The outer object is a level itself, so 256 levels take 255 arrays. At 100000 levels a parser
    // that recursed without a limit could run out of stack instead of throwing.
    const size_t arrays = static_cast<size_t>(nesting.levels - 1);
    write_text_file(legacy / "trial_assets.json",
                    "{\"cards\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}");
    if (nesting.readable) {
      EXPECT_TRUE(migrate());
      EXPECT_TRUE(fs::exists(data / "trial_assets.json"));
    } else {
      EXPECT_THROW(migrate(), InvalidDataError);
      EXPECT_FALSE(fs::exists(data / "trial_assets.json"));
    }
  }
}

} // namespace
} // namespace nimbrel
