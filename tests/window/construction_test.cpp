// Building the window: flags, sizes, the deferred calls, the widget tree and the
// store it reads.
#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/thrown_texts.h"
#include "tests/window/window_test_support.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/window_title_bar.h"
#include "trial_free_app/main/window/store_load_report.h"

namespace nimbrel {
namespace {
using testing::store_with;

// Builds a real MainWindow in test after test and reads back what its constructor left behind:
// flags, sizes, layout tree, list settings, track boxes and store. The folder fixture is a member,
// so it exists before a test body creates its window and goes away after that window. Some work of
// the constructor is deferred to the event loop, and tests that depend on it call processEvents
// before they look. The last two tests damage the store file first, one with an unusable backup
// and one with a good one, to separate a failed construction from a silent fallback.
class Construction : public ::testing::Test {
protected:
  testing::WindowFixtureFolders fixture;
};

TEST_F(Construction, FlagsSizesAndTheTimerOfThePlatform) {
  MainWindow window;
  // windowFlags() packs the window type and the hints into one value. Masking the type bits off
  // lets the next line compare the hints exactly, so an additional hint fails as well as a lost
  // one.
  const Qt::WindowFlags hints = window.windowFlags() & ~Qt::WindowType_Mask;
  EXPECT_EQ(hints, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.windowTitle(), "Nimbrel Free");
  EXPECT_EQ(window.size(), QSize(520, 720));
  EXPECT_EQ(window.minimumSize(), QSize(420, 420));
  EXPECT_EQ(window._resize_margin, 6);
  const InsertHotkey &hotkey = *window.insert_hotkey;
  // An ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(hotkey.hotkey_poll_timer(), nullptr);
  // The window as parent means Qt deletes the timer together with the window.
  EXPECT_EQ(hotkey.hotkey_poll_timer()->parent(), &window);
  EXPECT_EQ(hotkey.hotkey_poll_timer()->interval(), 20);
  EXPECT_FALSE(hotkey.hotkey_poll_timer()->isSingleShot());
  // Neither Windows nor macOS here: the shortcut lives inside the application.
  EXPECT_FALSE(hotkey.hotkey_poll_timer()->isActive());
  EXPECT_EQ(hotkey.native_hotkey_filter(), nullptr);
  EXPECT_EQ(hotkey.insert_shortcut(), nullptr);
  EXPECT_FALSE(hotkey.windows_hotkey_registered());
  EXPECT_TRUE(hotkey.windows_hotkey_variants().empty());
  EXPECT_FALSE(hotkey.mac_hotkey_binding().has_value());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(Construction, GridMetricsWaitForTheEventLoop) {
  MainWindow window;
  // A QSize is invalid while a side is negative, which is the list's default grid size. Invalid
  // here therefore means that the constructor has not applied any metrics yet.
  EXPECT_FALSE(window.card_list->gridSize().isValid());
  EXPECT_FALSE(window.sfx_list->gridSize().isValid());
  // Runs the deferred call that sizes the cells. Without this line both grids would still report
  // the invalid size.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.sfx_list->gridSize().height(), 106);
  EXPECT_GE(window.card_list->gridSize().width(), 72);
}

// Returns the names in layout order, so comparing the vectors also checks the sequence. Each entry
// must be a widget: itemAt(index)->widget() is null for a spacer or a nested layout.
std::vector<QString> object_names_of(QLayout *layout) {
  std::vector<QString> names;
  for (int index = 0; index < layout->count(); ++index)
    names.push_back(layout->itemAt(index)->widget()->objectName());
  return names;
}

TEST_F(Construction, TheRootLayoutHoldsCapTitleBarContentAndBottomBarInOrder) {
  MainWindow window;
  QWidget *central = window.centralWidget();
  ASSERT_NE(central, nullptr);
  EXPECT_EQ(central->objectName(), "CentralWidget");
  QLayout *root = central->layout();
  EXPECT_EQ(object_names_of(root),
            (std::vector<QString>{"TitleBarCap", "WindowTitleBar", "ContentColumn", "SectionFrame"}));
  EXPECT_EQ(root->itemAt(1)->widget(), static_cast<QWidget *>(window.title_bar));
  // stretch() belongs to QBoxLayout, not to QLayout, hence the cast.
  auto *vertical = qobject_cast<QBoxLayout *>(root);
  ASSERT_NE(vertical, nullptr);
  // Index 2 is the content column and index 3 the bottom bar. With 1 against 0, extra height goes
  // to the column and the bar does not grow with the window.
  EXPECT_EQ(vertical->stretch(2), 1);
  EXPECT_EQ(vertical->stretch(3), 0);
  EXPECT_EQ(root->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(root->itemAt(0)->widget()->height(), 5);

  QLayout *column = root->itemAt(2)->widget()->layout();
  EXPECT_EQ(column->contentsMargins(), QMargins(10, 10, 30, 10));
  // One level further down: the column's first item is a widget whose own layout holds the two
  // sections.
  auto *body = qobject_cast<QBoxLayout *>(column->itemAt(0)->widget()->layout());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->itemAt(0)->widget(), window.card_section);
  EXPECT_EQ(body->itemAt(1)->widget(), window.sfx_section);
  // Equal stretch factors share the spare room evenly between cards and sound effects.
  EXPECT_EQ(body->stretch(0), 1);
  EXPECT_EQ(body->stretch(1), 1);
  EXPECT_EQ(window.card_list->objectName(), "CardAssetList");
  EXPECT_EQ(window.sfx_list->objectName(), "SfxAssetList");
  EXPECT_EQ(window.card_list->parentWidget(), window.card_section);
  EXPECT_EQ(window.add_card_button->text(), "加入字卡");
  EXPECT_EQ(window.remove_sfx_button->text(), "移除音效");
  EXPECT_EQ(window.insert_button->text(), "插入");
  EXPECT_EQ(window.insert_button->objectName(), "TitleActionButton");
  EXPECT_TRUE(window.insert_button->property("accent").toBool());
  EXPECT_EQ(window.shortcut_settings_button->text(), QString::fromUtf8("\u2699"));
  EXPECT_EQ(window.shortcut_settings_button->objectName(), "TitleActionIconButton");
}

TEST_F(Construction, BothListsAreIconGridsAndOnlyTheCardListHasTheCellDelegate) {
  MainWindow window;
  for (AssetGridListWidget *list : {window.card_list, window.sfx_list}) {
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    EXPECT_EQ(list->resizeMode(), QListView::Adjust);
    EXPECT_EQ(list->movement(), QListView::Static);
    EXPECT_EQ(list->spacing(), 2);
    EXPECT_FALSE(list->wordWrap());
    EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(list->isSelectionRectVisible());
  }
  // qobject_cast gives null for a delegate of another class, so the pair of checks tells the two
  // lists apart although the settings above are the same for both.
  EXPECT_NE(qobject_cast<AssetGridItemDelegate *>(window.card_list->itemDelegate()), nullptr);
  EXPECT_EQ(qobject_cast<AssetGridItemDelegate *>(window.sfx_list->itemDelegate()), nullptr);
}

TEST_F(Construction, TrackBoxesShowTheStoredTracksWithinTheirRangeAndBuildingSavesNothing) {
  struct Case {
    Json video, audio;
    int shown_video, shown_audio;
  };
  // 150 is above the range and shows as 99, while the store in memory keeps 150. 0 is not raised
  // to the minimum of 1: it becomes 2, just as null does, in the box and in memory. For audio, 3.9
  // loses its fraction and shows as 3.
  const Case cases[] = {{150, 4, 99, 4}, {0, 5, 2, 5}, {nullptr, 3.9, 2, 3}};
  for (const Case &c : cases) {
    // A separate set of folders for each case, so that no window loads a store left by the case
    // before.
    testing::WindowFixtureFolders fresh;
    fresh.write_store(store_with({{"insert_video_track", c.video}, {"insert_audio_track", c.audio}}));
    // Taken before the window exists, so a change of content made during construction shows up in
    // the comparison below.
    const std::string before = fresh.store_bytes();
    MainWindow window;
    for (QSpinBox *spin : {window.insert_video_track_spin, window.insert_audio_track_spin}) {
      EXPECT_EQ(spin->minimum(), 1);
      EXPECT_EQ(spin->maximum(), 99);
      EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
      EXPECT_EQ(spin->objectName(), "BottomInsertTrackSpin");
    }
    EXPECT_EQ(window.insert_video_track_spin->value(), c.shown_video) << c.video;
    EXPECT_EQ(window.insert_audio_track_spin->value(), c.shown_audio) << c.audio;
    // Lets the deferred calls run first, so the byte comparison covers them as well as the
    // constructor.
    QCoreApplication::processEvents();
    EXPECT_EQ(fresh.store_bytes(), before);
    // The store keeps what it holds until a box changes.
    EXPECT_EQ(window.store["insert_video_track"], c.video == 150 ? 150 : c.shown_video);
  }
}

TEST_F(Construction, AStoreThatCannotBeLoadedIsShownInACriticalBoxBeforeTheConstructionFails) {
  // The two files fail in different ways: this one is not JSON at all, the backup is valid JSON
  // but an array. That lets the message be checked for the right reason beside each file name.
  testing::write_text_file(fixture.store_path(), "{not json");
  testing::write_text_file(last_good_store_path(fixture.store_path()), "[]");
  std::vector<std::pair<QString, QString>> shown;
  std::vector<QMessageBox::Icon> icons;
  // Has to be in place before the window is built, since the box appears inside the constructor.
  MessageBoxAnswerer answerer([&](QMessageBox &box) {
    shown.emplace_back(box.windowTitle(), box.text());
    icons.push_back(box.icon());
    // Plain text keeps paths and parser messages literal; rich text could take a "<" in them for
    // markup.
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    return QMessageBox::Ok;
  });
  EXPECT_THROW(MainWindow window, RuntimeError);
  // Stops the test here if no box was shown, as the lines below index the first entry.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(icons[0], QMessageBox::Critical);
  EXPECT_EQ(shown[0].first, STORE_LOAD_FAILED_TITLE);
  // Each file with its own failure, the main file's first.
  const std::string main_failure = testing::failure_of([&] { validated_store_from_path(fixture.store_path()); });
  // Title text, data location and both failures in one string. The main file's reason comes from
  // validating the same file directly, so the test does not depend on the parser's wording.
  EXPECT_EQ(shown[0].second.toStdString(), std::string(STORE_LOAD_ERROR_TEXT) + "\n\n資料位置：" +
                                               fixture.store_path().string() + "\n\n錯誤：\ntrial_assets.json：" +
                                               main_failure + "\ntrial_assets.last_good.json：" +
                                               STORE_FORMAT_ERROR_TEXT);
  // With an empty reason the comparison above would still match while telling the user nothing.
  EXPECT_FALSE(main_failure.empty());
  // A failed load leaves the broken file untouched on disk, so its content is not lost.
  EXPECT_EQ(testing::read_text_file(fixture.store_path()), "{not json");
}

TEST_F(Construction, AReadableLastGoodCopyOpensTheWindowWithoutABox) {
  testing::write_text_file(fixture.store_path(), "{not json");
  // The value 7 marks the backup: finding it in the audio box later proves which file was loaded.
  testing::write_text_file(last_good_store_path(fixture.store_path()),
                           json_pretty(store_with({{"insert_audio_track", 7}})));
  int boxes = 0;
  MessageBoxAnswerer answerer([&](QMessageBox &) {
    ++boxes;
    return QMessageBox::Ok;
  });
  MainWindow window;
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(window.insert_audio_track_spin->value(), 7);
  // Setting the value fires the box's change handler, which saves. The store can then be read
  // again, although its file held broken text at the start.
  window.insert_video_track_spin->setValue(9);
  EXPECT_EQ(fixture.read_store()["insert_video_track"], 9);
}

} // namespace
} // namespace nimbrel
