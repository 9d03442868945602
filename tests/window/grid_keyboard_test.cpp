// The sound-effect grid as a keyboard user meets it, in the real window over a store
// of many effects, whose cards are made only near the screen: names that read like
// interface texts, the focus kept while the window is inactive, and Tab along the rows.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/window/window_test_support.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel {
namespace {

constexpr int EFFECTS = 120;
constexpr int LATE_ROW = 100; // far below the screen at the start: its card is made later

// What the event loop does between two events: pending work, and the deletion of the
// cards a scroll dropped.
void settle() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class GridKeyboard : public ::testing::Test {
protected:
  void SetUp() override {
    Json records = Json::array();
    for (int row = 0; row < EFFECTS; ++row) {
      const bool interface_word = row == 1 || row == LATE_ROW;
      records.push_back({{"id", "s" + std::to_string(row)},
                         {"name", interface_word ? "清除.wav" : "fx" + std::to_string(row) + ".wav"},
                         {"asset_kind", "sfx"},
                         {"volume_db", -6.0}});
    }
    fixture.write_store(testing::store_with({{"sfx", records}}));
    window.emplace();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
    settle();
    ASSERT_GT(window->sfx_list->verticalScrollBar()->maximum(), 0) << "the grid must be able to scroll";
  }

  SfxCardWidget *card(int row) const {
    return qobject_cast<SfxCardWidget *>(window->sfx_list->itemWidget(window->sfx_list->item(row)));
  }
  QLabel *name_label(int row) const { return card(row)->findChild<QLabel *>("SfxCardName"); }

  // The row whose card holds the application's focus widget; -1 when none does.
  int focused_row() const {
    QWidget *focus = QApplication::focusWidget();
    for (int row = 0; row < EFFECTS; ++row)
      if (card(row) != nullptr && card(row)->volume == focus)
        return row;
    return -1;
  }

  void scroll_to(int value) {
    window->sfx_list->verticalScrollBar()->setValue(value);
    settle();
  }

  // Down to the bottom a grid row at a time, and back up the same way.
  void scroll_down_and_up_row_by_row() {
    QScrollBar *bar = window->sfx_list->verticalScrollBar();
    const int step = window->sfx_list->gridSize().height();
    ASSERT_GT(step, 0);
    for (int value = 0; value < bar->maximum(); value += step)
      scroll_to(value);
    for (int value = bar->maximum(); value > 0; value -= step)
      scroll_to(value);
    scroll_to(0);
  }

  void press(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    settle();
  }

  // Whether the row's card is inside the grid's viewport, at least in part.
  bool on_screen(int row) const {
    QWidget *viewport = window->sfx_list->viewport();
    return card(row) != nullptr && card(row)->geometry().intersects(viewport->rect());
  }

  testing::WindowFixtureFolders fixture;
  testing::NoFfmpeg no_ffmpeg; // no waveform
  std::optional<MainWindow> window;
};

TEST_F(GridKeyboard, ANameReadsTheSameInBothLanguagesOnCardsMadeBeforeAndAfterASwitch) {
  ASSERT_NE(card(1), nullptr);
  ASSERT_EQ(card(LATE_ROW), nullptr);
  window->toggle_ui_language();
  ASSERT_EQ(window->add_card_button->text(), "Add Title Card");
  EXPECT_EQ(name_label(1)->text(), "清除");
  EXPECT_EQ(name_label(1)->toolTip(), "清除");

  window->sfx_list->scrollToItem(window->sfx_list->item(LATE_ROW));
  settle();
  ASSERT_NE(card(LATE_ROW), nullptr);
  EXPECT_EQ(name_label(LATE_ROW)->text(), "清除");

  window->toggle_ui_language();
  ASSERT_EQ(window->add_card_button->text(), "加入字卡");
  EXPECT_EQ(name_label(LATE_ROW)->text(), "清除");
  EXPECT_EQ(name_label(LATE_ROW)->toolTip(), "清除");
  scroll_to(0);
  EXPECT_EQ(name_label(1)->text(), "清除");
}

TEST_F(GridKeyboard, TheFocusedBoxStaysWhileTheWindowIsInactiveAndHasTheFocusAgainWhenItComesBack) {
  const int row = 6; // neither the first nor the last row, which always have their card
  SfxCardWidget *focused = card(row);
  ASSERT_NE(focused, nullptr);
  QTest::mouseClick(focused->volume, Qt::LeftButton);
  ASSERT_EQ(focused_row(), row);

  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_EQ(QApplication::focusWidget(), nullptr) << "the window must be inactive";
  scroll_to(window->sfx_list->verticalScrollBar()->maximum());
  EXPECT_EQ(card(row + 1), nullptr) << "the rows around it are dropped";
  scroll_to(0);

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  settle();
  EXPECT_EQ(focused_row(), row);
  EXPECT_EQ(window->sfx_list->item(row)->data(Qt::UserRole).toString(), "s6");
  const std::string before = fixture.store_bytes();
  press(Qt::Key_Space);
  EXPECT_EQ(window->ui_language, "zh-TW");
  EXPECT_TRUE(fixture.store_bytes() == before) << "nothing is saved";
}

TEST_F(GridKeyboard, TabAndShiftTabFollowTheRowsAfterAScrollDownAndBackUp) {
  scroll_down_and_up_row_by_row();
  ASSERT_NE(card(2), nullptr);
  card(2)->volume->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(focused_row(), 2);
  for (int row : {3, 4, 5, 6}) {
    press(Qt::Key_Tab);
    EXPECT_EQ(focused_row(), row);
  }
  for (int row : {5, 4, 3, 2}) {
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused_row(), row);
  }
}

TEST_F(GridKeyboard, TabWalksTheWholeGridIntoViewAndLeavesItWhereEveryCardWouldBe) {
  // Into the grid from the bottom bar, as when every row had its card, scrolled away.
  scroll_to(window->sfx_list->verticalScrollBar()->maximum() / 2);
  window->insert_button->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused_row(), 0);
  EXPECT_TRUE(on_screen(0));
  for (int row = 1; row < EFFECTS; ++row) {
    press(Qt::Key_Tab);
    ASSERT_EQ(focused_row(), row);
    EXPECT_TRUE(on_screen(row)) << row;
  }
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->title_bar->language_button);

  // And back: Shift+Tab from the title bar enters at the last row and walks up.
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused_row(), EFFECTS - 1);
  scroll_to(0);
  for (int row = EFFECTS - 2; row >= 0; --row) {
    press(Qt::Key_Backtab);
    ASSERT_EQ(focused_row(), row);
    EXPECT_TRUE(on_screen(row)) << row;
  }
  press(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), window->insert_button);
}

} // namespace
} // namespace nimbrel
