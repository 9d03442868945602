#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::logged_events;
using testing::read_text_file;
using testing::write_text_file;

// "trial_assets.json.broken-<yyyyMMdd_HHmmss>"
bool is_broken_copy_name(const std::string &name) {
  const std::string prefix = "trial_assets.json.broken-";
  if (name.size() != prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (i - prefix.size() == 8 ? name[i] != '_' : !std::isdigit(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

const std::string LAST_GOOD_TEXT = R"({"cards":[],"sfx":[{"id":"kept"}],"insert_video_track":4})";

TEST(StoreLoading, WithoutAStoreFileGivesTheDefaultsAndWritesNothing) {
  testing::IsolatedFolders folders;
  EXPECT_EQ(load_local_store(), default_store());
  EXPECT_FALSE(fs::exists(folders.data()));
  fs::create_directories(local_store_path()); // a folder where the file would be
  write_text_file(last_good_store_path(local_store_path()), LAST_GOOD_TEXT);
  EXPECT_EQ(load_local_store(), default_store());
  EXPECT_TRUE(logged_events(folders.log()).empty());
}

TEST(StoreLoading, ReadsTheMainFile) {
  testing::IsolatedFolders folders;
  write_text_file(local_store_path(), "\xEF\xBB\xBF{\"insert_audio_track\": 5}");
  EXPECT_EQ(load_local_store()["insert_audio_track"], 5);
  EXPECT_TRUE(logged_events(folders.log()).empty());
}

class BrokenMainFile : public ::testing::TestWithParam<std::pair<const char *, std::string>> {};

// The last-good copy takes over; the unreadable bytes are kept aside and the copy's
// bytes take their place, so the saves of the run go through.
TEST_P(BrokenMainFile, FallsBackToTheLastGoodCopyAndRepairsTheMainFile) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  const fs::path copy = last_good_store_path(main_file);
  write_text_file(main_file, GetParam().second);
  write_text_file(copy, LAST_GOOD_TEXT);

  const Json store = load_local_store();
  EXPECT_EQ(store, validated_store_from_path(copy));
  EXPECT_EQ(store["sfx"][0]["id"], "kept");

  const auto events = logged_events(folders.log());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "store_load_failed");
  EXPECT_EQ(json_compact(events[0]["payload"]),
            json_compact(Json{{"path", main_file.string()}, {"exception", events[0]["payload"]["exception"]}}));
  EXPECT_FALSE(events[0]["payload"]["exception"].get<std::string>().empty());
  EXPECT_EQ(events[1]["event"], "store_last_good_loaded");
  EXPECT_EQ(json_compact(events[1]["payload"]), json_compact(Json{{"path", copy.string()}}));

  const auto entries = folder_entries(folders.data());
  ASSERT_EQ(entries.size(), 3u) << ::testing::PrintToString(entries);
  EXPECT_EQ(entries[0], "trial_assets.json");
  EXPECT_TRUE(is_broken_copy_name(entries[1])) << entries[1];
  EXPECT_EQ(entries[2], "trial_assets.last_good.json");
  EXPECT_EQ(read_text_file(folders.data() / entries[1]), GetParam().second);
  EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);

  Json changed = store;
  changed["insert_audio_track"] = 6;
  save_local_store(changed);
  EXPECT_EQ(load_local_store(), changed);
  EXPECT_EQ(read_text_file(copy), read_text_file(main_file));
}

INSTANTIATE_TEST_SUITE_P(Contents, BrokenMainFile,
                         ::testing::Values(std::pair("array", std::string("[]")),
                                           std::pair("text", std::string(R"("x")")),
                                           std::pair("cards_null", std::string(R"({"cards":null})")),
                                           std::pair("cards_object", std::string(R"({"cards":{}})")),
                                           std::pair("broken_json", std::string(R"({"cards":[{"id":)")),
                                           std::pair("not_utf8", std::string("{\"a\":\"\xc3\x28\"}")),
                                           std::pair("track_text", std::string(R"({"insert_video_track":"4.0"})"))),
                         [](const auto &info) { return std::string(info.param.first); });

TEST(StoreLoading, TwoFailuresInOneSecondKeepBothUnreadableFiles) {
  testing::IsolatedFolders folders;
  write_text_file(local_store_path(), "[1]");
  write_text_file(last_good_store_path(local_store_path()), LAST_GOOD_TEXT);
  load_local_store();
  write_text_file(local_store_path(), "[2]");
  load_local_store();
  std::vector<std::string> kept;
  for (const auto &name : folder_entries(folders.data()))
    if (name.find(".broken-") != std::string::npos)
      kept.push_back(read_text_file(folders.data() / name));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"[1]", "[2]"}));
}

class UnreadableLastGoodCopy : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

TEST_P(UnreadableLastGoodCopy, FailsTheLoadAndChangesNothing) {
  testing::IsolatedFolders folders;
  write_text_file(local_store_path(), "{broken");
  const std::string kind = GetParam().first;
  if (kind == "folder")
    fs::create_directories(last_good_store_path(local_store_path()) / "inside");
  else if (kind != "missing")
    write_text_file(last_good_store_path(local_store_path()), GetParam().second);
  const auto before = folder_entries(folders.data());

  try {
    load_local_store();
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_STREQ(error.what(), STORE_LOAD_ERROR_TEXT);
    const auto nested = dynamic_cast<const std::nested_exception *>(&error);
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested->nested_ptr(), nullptr);
  }
  EXPECT_EQ(folder_entries(folders.data()), before);
  EXPECT_EQ(read_text_file(local_store_path()), "{broken");
  ASSERT_EQ(logged_events(folders.log()).size(), 1u);
  EXPECT_EQ(logged_events(folders.log())[0]["event"], "store_load_failed");
}

INSTANTIATE_TEST_SUITE_P(Copies, UnreadableLastGoodCopy,
                         ::testing::Values(std::pair("missing", ""), std::pair("folder", ""), std::pair("array", "[]"),
                                           std::pair("broken_json", "{\"cards\":")),
                         [](const auto &info) { return std::string(info.param.first); });

} // namespace
} // namespace nimbrel
