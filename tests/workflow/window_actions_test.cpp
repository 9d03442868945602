// The window's buttons and volume boxes reach the workflows, with the window's own
// selection, language and rebuild.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include "tests/workflow/modal_boxes.h"
#include "tests/workflow/workflow_fixture.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// Drives a real MainWindow by mouse clicks and spin box steps, then checks the message boxes, the
// store file on disk and the event log. SetUp writes a store with two cards and one sound before
// it builds the window, so the lists start filled from that file. Each test gets its own folders,
// and an empty PATH folder keeps outside tools from being found.
class WindowActions : public ::testing::Test {
protected:
  void SetUp() override {
    ensure_portable_data_layout();
    Json seeded = default_store();
    seeded["cards"] = {testing::card_record("c1", "Opening", media.path()),
                       testing::card_record("c2", "Closing", media.path())};
    testing::write_text_file(media / "boom.wav", "RIFF");
    seeded["sfx"] = {testing::plain_sfx_record("s1", "Boom", media / "boom.wav")};
    seeded["sfx"][0]["volume_db"] = -6.0;
    save_local_store(seeded);
    // Built only now, not as a plain member, because the store file has to be in place when the
    // window loads it.
    window.emplace();
    QCoreApplication::processEvents();
  }

  testing::IsolatedFolders folders;
  testing::TempDir media;
  testing::TempDir no_tools;
  // Takes its value from no_tools, so it must be declared after it.
  testing::ScopedEnv path{"PATH", no_tools.path().string()}; // no ffmpeg: no waveform
  // Declared last, so it is destroyed first, while the folders and PATH it works with still stand.
  std::optional<MainWindow> window;
};

TEST_F(WindowActions, ButtonsRunTheirWorkflowsWithEnglishBoxes) {
  window->ui_language = "en";
  window->apply_ui_language(false);
  // Must exist before the clicks: a modal box would otherwise hold up the click that opened it.
  testing::ModalBoxReader boxes;
  QTest::mouseClick(window->insert_button, Qt::LeftButton);
  QTest::mouseClick(window->remove_card_button, Qt::LeftButton);
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].title, "Insert Media");
  EXPECT_EQ(boxes.seen()[0].label, "Select title cards or sound effects to insert first.");
  EXPECT_EQ(boxes.seen()[1].title, "Remove Title Card");
  EXPECT_EQ(window->insert_button->text(), "Insert");

  // Row 1 is c2, so c1 is the record that must survive; the box count staying at 2 shows that
  // removal asks nothing.
  window->card_list->item(1)->setSelected(true);
  QTest::mouseClick(window->remove_card_button, Qt::LeftButton);
  EXPECT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(window->card_list->count(), 1);
  EXPECT_TRUE(window->card_list->selectedItems().isEmpty());
  const Json saved = read_json_file(local_store_path());
  ASSERT_EQ(saved["cards"].size(), 1u);
  EXPECT_EQ(saved["cards"][0]["id"], "c1");
  EXPECT_EQ(testing::logged_payload(folders.log(), "text_plus_removed")["removed_count"], 1);
}

TEST_F(WindowActions, EveryVolumeStepIsSavedAndLogged) {
  auto *card = qobject_cast<SfxCardWidget *>(window->sfx_list->itemWidget(window->sfx_list->item(0)));
  ASSERT_NE(card, nullptr);
  card->volume->stepUp();
  card->volume->stepUp();
  // Two steps from the seeded -6.0 give -5.0, then -4.0. The file is read without processing
  // events, so the save has to finish inside stepUp.
  EXPECT_EQ(read_json_file(local_store_path())["sfx"][0]["volume_db"], -4.0);
  const auto changed = testing::logged_events(folders.log(), "sfx_volume_changed");
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(json_compact(changed[0]["payload"]), R"({"asset_id":"s1","volume_db":-5.0})");
}

// The store file cannot be replaced while a folder stands in its place.
TEST_F(WindowActions, AFailingVolumeSaveShowsOneBoxKeepsTheValueAndTheNextSaveWritesIt) {
  auto *card = qobject_cast<SfxCardWidget *>(window->sfx_list->itemWidget(window->sfx_list->item(0)));
  ASSERT_NE(card, nullptr);
  // The file has to go first, since create_directory cannot make a folder where a file stands.
  fs::remove(local_store_path());
  fs::create_directory(local_store_path());
  testing::ModalBoxReader boxes;
  // Three steps mean three failed saves, -6.0 to -3.0, yet only the first may open a box.
  for (int step = 0; step < 3; ++step)
    card->volume->stepUp();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Warning);
  // The language is left as it was at start-up here, hence the Chinese title.
  EXPECT_EQ(boxes.seen()[0].title, QString::fromUtf8("素材資料儲存失敗"));
  EXPECT_EQ(boxes.seen()[0].format, Qt::PlainText);
  EXPECT_FALSE(boxes.seen()[0].label.isEmpty());
  EXPECT_EQ(card->volume->value(), -3.0);
  EXPECT_EQ(window->store["sfx"][0]["volume_db"], -3.0);

  // Removes the folder only if it is empty, so this also fails when a failed save left something
  // inside.
  fs::remove(local_store_path());
  card->volume->stepUp();
  EXPECT_EQ(read_json_file(local_store_path())["sfx"][0]["volume_db"], -2.0);
  EXPECT_EQ(boxes.seen().size(), 1u);
}

} // namespace
} // namespace nimbrel
