// Track settings, the selection look and closing.
#include <QCoreApplication>
#include <QLabel>
#include <QListWidgetItem>
#include <QPointer>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/logged_events.h"
#include "tests/window/window_test_support.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"

namespace nimbrel {
namespace {
using testing::store_with;

// Drives a real window through its spin boxes, effect list and close, then checks the store file,
// the log and the message boxes. Tests that need particular settings write the store before
// building the window, because the window takes its starting values from it. A changed track
// number is saved within setValue itself, so the file can be read on the next line.
class WindowState : public ::testing::Test {
protected:
  testing::WindowFixtureFolders fixture;
};

TEST_F(WindowState, ChangingATrackSavesBothTracks) {
  fixture.write_store(store_with({{"insert_video_track", 2}, {"insert_audio_track", 150}}));
  MainWindow window;
  // QSpinBox signals a change only when the number differs, so the steps here use new values: 2 to
  // 3, later 99 to 5.
  window.insert_video_track_spin->setValue(3);
  Json saved = fixture.read_store();
  EXPECT_EQ(saved["insert_video_track"], 3);
  // The clamped value the box shows is what is written, for both boxes.
  EXPECT_EQ(saved["insert_audio_track"], 99);
  window.insert_audio_track_spin->setValue(5);
  saved = fixture.read_store();
  EXPECT_EQ(saved["insert_video_track"], 3);
  EXPECT_EQ(saved["insert_audio_track"], 5);
}

// A run of failing saves shows one box, in the interface language; the values stay in
// memory, the next save that works writes them, and a failure after it shows the box
// again.
TEST_F(WindowState, FailingTrackSavesShowOneBoxPerRunAndKeepTheValues) {
  MainWindow window;
  window.ui_language = "en";
  std::vector<std::string> boxes;
  MessageBoxAnswerer answerer([&](QMessageBox &box) {
    // Qt gives the text label of a QMessageBox this object name; the label is read to check the
    // text and format really shown.
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    boxes.push_back((box.windowTitle() + " / " + label->text()).toStdString());
    return QMessageBox::Ok;
  });
  // Valid JSON, but cards is a number instead of a list, so saving over it is refused. It is
  // written after the window is built, so the window itself starts from a good store.
  testing::write_text_file(fixture.store_path(), R"({"cards": 5})");
  window.insert_video_track_spin->setValue(8);
  window.insert_audio_track_spin->setValue(4);
  window.insert_video_track_spin->setValue(9);
  EXPECT_EQ(boxes,
            std::vector<std::string>{"Could not save the library / The Free edition asset data format is invalid."});
  // Three changes give three logged failures (8, 4, 9) but a single box.
  EXPECT_EQ(testing::logged_events(fixture.folders.log(), "store_save_failed").size(), 3u);
  EXPECT_TRUE(testing::logged_events(fixture.folders.log(), "unhandled_exception").empty());
  EXPECT_EQ(window.store["insert_video_track"], 9);
  EXPECT_EQ(window.insert_audio_track_spin->value(), 4);

  // With the bad file gone the next save works. Changing audio to 5 also writes the video value 9
  // that had been held in memory.
  std::filesystem::remove(fixture.store_path());
  window.insert_audio_track_spin->setValue(5);
  EXPECT_EQ(fixture.read_store()["insert_video_track"], 9);
  EXPECT_EQ(boxes.size(), 1u);
  testing::write_text_file(fixture.store_path(), R"({"cards": 5})");
  window.insert_audio_track_spin->setValue(6);
  EXPECT_EQ(boxes.size(), 2u) << "a new run of failures";
}

TEST_F(WindowState, RowsWithoutACardAreSkippedByTheSelectionLook) {
  MainWindow window;
  // The first row has no item widget at all, the second has one of another type; the style pass
  // has to step over both.
  window.sfx_list->addItem("plain");
  auto *other = new QListWidgetItem();
  window.sfx_list->addItem(other);
  // The item must already be in the list before a widget can be set on it; the list then owns
  // both.
  window.sfx_list->setItemWidget(other, new QLabel("not a card"));
  window.sfx_list->selectAll();
  window._sync_sfx_selection_style();
  EXPECT_EQ(window.sfx_list->selectedItems().size(), 2);
}

TEST_F(WindowState, ClosingTakesTheHooksDownAndASecondCloseIsHarmless) {
  fixture.write_store(store_with({{"ui_language", "en"}}));
  MainWindow window;
  window.show();
  ASSERT_TRUE(window._apply_shortcut_binding("Ctrl+Alt+1").ok);
  // QPointer turns null when its object is deleted, which lets the test tell a disabled shortcut
  // from a deleted one.
  QPointer<QShortcut> shortcut = window.insert_hotkey->insert_shortcut();
  // Taken after the binding, so whatever the binding saved is included and a later difference can
  // come only from closing.
  const std::string before = fixture.store_bytes();

  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.insert_hotkey->hotkey_poll_timer()->isActive());
  EXPECT_EQ(window.insert_hotkey->insert_shortcut(), nullptr);
  EXPECT_FALSE(shortcut->isEnabled());
  EXPECT_FALSE(window.close() && window.isVisible());
  // Runs pending deleteLater() calls, which no event loop does here. The isEnabled() check must
  // come earlier, while the shortcut still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shortcut.isNull());
  EXPECT_EQ(fixture.store_bytes(), before);

  // The filter is gone: a dialog shown now keeps its zh-TW texts.
  QString title;
  MessageBoxAnswerer answerer([&](QMessageBox &box) {
    title = box.windowTitle();
    return QMessageBox::Ok;
  });
  // The window is closed but not yet destroyed, so it is the close that must have removed the
  // filter. Its language was set to English; with the filter still active the title would not stay
  // as passed.
  show_warning(nullptr, "加入字卡失敗", "請先在 Media Pool 選取單純 Text+。");
  EXPECT_EQ(title, "加入字卡失敗");
}

} // namespace
} // namespace nimbrel
