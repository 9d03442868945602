// Removing selected records and setting a sound effect's volume: each change saved at
// once, no file deleted.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "tests/workflow/modal_boxes.h"
#include "tests/workflow/workflow_fixture.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/asset_removal.h"
#include "trial_free_app/main/workflow/sfx_volume.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::ModalBoxReader;

// Checks removing cards and sounds by id and changing a sound's volume, by looking at the saved
// store, the event log and the rebuild count after each call. Every test starts from the same
// seeded store of five cards and three sounds. Where boxes matter, a ModalBoxReader is created
// before the call, since the call does not return until its box is closed. The last test makes
// saving fail and shows what memory and file then hold.
class AssetRemoval : public testing::WorkflowFixture {
protected:
  void SetUp() override {
    Json seeded = default_store();
    for (const char *id : {"c1", "c2", "c3", "c4", "c5"})
      seeded["cards"].push_back(testing::card_record(id, id, media.path()));
    // The id s1 is used twice, at index 0 and 2, so that tests can tell an action on all matches
    // from one that stops at the first.
    for (const char *id : {"s1", "s2", "s1"})
      seeded["sfx"].push_back(testing::plain_sfx_record(id, id, media_file(std::string(id) + ".wav")));
    seeded["sfx"][0]["volume_db"] = -6.0;
    seed(seeded);
  }

  std::vector<std::string> ids(const char *list) const {
    std::vector<std::string> found;
    const Json saved = store_file();
    for (const Json &record : saved[list])
      found.push_back(record.value("id", ""));
    return found;
  }

  // Gives the payload only when the event was logged exactly once; none or several give a null
  // value, which fails the comparisons in the tests.
  Json removed(const char *event) const {
    const auto records = events(event);
    return records.size() == 1 ? records[0]["payload"] : Json();
  }
};

TEST_F(AssetRemoval, SelectedCardsLeaveTheStoreAndTheirFilesStay) {
  ModalBoxReader boxes;
  remove_selected_cards(workspace(), {"c2", "c4", "c5"});
  EXPECT_EQ(ids("cards"), (std::vector<std::string>{"c1", "c3"}));
  EXPECT_EQ(json_compact(removed("text_plus_removed")), R"({"removed_count":3})");
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(rebuilds, 1);
  for (const char *id : {"c2", "c4", "c5"}) {
    EXPECT_TRUE(fs::exists(media / (std::string(id) + ".drt")));
    EXPECT_TRUE(fs::exists(media / (std::string(id) + ".png")));
  }
}

TEST_F(AssetRemoval, SharedIdsGoTogether) {
  remove_selected_sfx(workspace(), {"s1"});
  EXPECT_EQ(ids("sfx"), std::vector<std::string>{"s2"});
  // The count is of records, not ids: one id given, two records gone.
  EXPECT_EQ(removed("sfx_removed")["removed_count"], 2);
  EXPECT_TRUE(fs::exists(media / "s1.wav"));
}

TEST_F(AssetRemoval, UnmatchedIdsStillSaveAndOnlyCardsSaySo) {
  const auto before = fs::last_write_time(local_store_path());
  ModalBoxReader boxes;
  remove_selected_cards(workspace(), {"gone"});
  remove_selected_sfx(workspace(), {"gone"});
  EXPECT_EQ(removed("text_plus_removed")["removed_count"], 0);
  EXPECT_EQ(removed("sfx_removed")["removed_count"], 0);
  EXPECT_EQ(rebuilds, 2);
  // The contents end up the same, so the write time is what shows that a save took place.
  EXPECT_NE(fs::last_write_time(local_store_path()), before);
  // Two calls but one box: the sound removal passes over an unmatched id without a message.
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes.seen()[0].title, "測試素材");
  EXPECT_EQ(boxes.seen()[0].label, "暫時內建的測試字卡不能從面板移除。");
}

TEST_F(AssetRemoval, EmptySelectionOnlyShowsTheHint) {
  const std::string before = store_file_text();
  ModalBoxReader boxes;
  remove_selected_cards(workspace(), {});
  remove_selected_sfx(workspace(), {});
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].title, "移除字卡");
  EXPECT_EQ(boxes.seen()[0].label, "請先選取要移除的字卡。");
  EXPECT_EQ(boxes.seen()[1].title, "移除音效");
  EXPECT_EQ(boxes.seen()[1].label, "請先選取要移除的音效。");
  // An empty selection stops at the hint, before saving, logging or rebuilding, whereas an id that
  // matches nothing goes through all three.
  EXPECT_EQ(store_file_text(), before);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_TRUE(events("text_plus_removed").empty());
  EXPECT_TRUE(events("sfx_removed").empty());
}

TEST_F(AssetRemoval, EveryVolumeStepIsOneSaveAndOneEventForTheFirstRecord) {
  update_sfx_volume(store, "s1", -5.0);
  update_sfx_volume(store, "s1", -4.5);
  update_sfx_volume(store, "unknown", 3.0);
  const Json saved = store_file();
  EXPECT_EQ(saved["sfx"][0]["volume_db"], -4.5);
  EXPECT_EQ(saved["sfx"][2]["volume_db"], 0.0) << "a later record of the same id is left alone";
  const auto changed = events("sfx_volume_changed");
  // Three calls give two events, because the unknown id logs nothing.
  ASSERT_EQ(changed.size(), 2u);
  // Compared as text because JSON numbers -5 and -5.0 compare equal, and the value has to stay a
  // floating-point one.
  EXPECT_EQ(json_compact(changed[0]["payload"]), R"({"asset_id":"s1","volume_db":-5.0})");
  EXPECT_EQ(rebuilds, 0);
}

// A failing save is left to the slot's guard: logged, the change kept in memory, the
// event loop going on.
TEST_F(AssetRemoval, FailingSaveIsLoggedAndTheLoopGoesOn) {
  const std::string broken = R"({"cards": 5})";
  // Valid JSON with a number where the card list belongs: saving rejects the file's format while
  // the store in memory is still good.
  testing::write_text_file(local_store_path(), broken);
  int later_slots = 0;
  // Zero timers fire in the order they were started, so the counter slot runs after both failures
  // and proves that neither stopped the loop.
  QTimer::singleShot(0, &window, guarded_slot([this] { update_sfx_volume(store, "s2", 1.0); }));
  QTimer::singleShot(0, &window, guarded_slot([this] { remove_selected_sfx(workspace(), {"s2"}); }));
  QTimer::singleShot(0, &window, guarded_slot([&] { ++later_slots; }));
  QTest::qWait(50);

  EXPECT_EQ(later_slots, 1);
  const auto unhandled = events("unhandled_exception");
  // One exception from the volume change and one from the removal, as each tries its own save.
  ASSERT_EQ(unhandled.size(), 2u);
  EXPECT_EQ(unhandled[0]["payload"]["exception"], STORE_FORMAT_ERROR_TEXT);
  EXPECT_TRUE(events("sfx_volume_changed").empty());
  EXPECT_TRUE(events("sfx_removed").empty());
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(store["sfx"].size(), 2u) << "the removal stays in memory";
  EXPECT_EQ(testing::read_text_file(local_store_path()), broken);
}

} // namespace
} // namespace nimbrel
