#include <QApplication>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/widgets/widget_harness.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"

namespace nimbrel::testing {
namespace {

// A grid of `count` items of 60 x 40 in cells of 80 x 50, four to a row, so cells
// lie 20 px apart side by side and 10 px apart above each other.
class GridTest : public ::testing::Test {
protected:
  void fill(int count) {
    list.setGridSize(QSize(80, 50));
    for (int i = 0; i < count; ++i)
      add_card(&list, QString("card %1").arg(list.count()))->setSizeHint(QSize(60, 40));
  }
  void SetUp() override {
    configure_asset_grid(&list, "Grid");
    fill(12);
    show_and_wait(&list);
    set_viewport_size(QSize(4 * 80 + 4, 300));
  }
  void set_viewport_size(QSize size) {
    const QSize frame = list.size() - list.viewport()->size();
    list.resize(size + frame);
    QApplication::processEvents();
    list.doItemsLayout();
  }
  QWidget *viewport() { return list.viewport(); }
  QRect cell(int row) { return list.visualItemRect(list.item(row)); }
  QStringList selected() {
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
      if (list.item(row)->isSelected())
        names << list.item(row)->text();
    return names;
  }
  void press(QPoint at) { send_mouse(viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
  void move(QPoint to) { send_mouse(viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }
  void release(QPoint at) { send_mouse(viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
  QRubberBand *band() { return viewport()->findChild<QRubberBand *>(); }
  bool band_visible() { return band() && band()->isVisible(); }
  QTimer *autoscroll_timer() {
    for (QTimer *timer : list.findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
      if (timer->interval() == 16 && !timer->isSingleShot())
        return timer;
    return nullptr;
  }

  AssetGridListWidget list;
};

QPoint centre(const QRect &rect) { return rect.center(); }
std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

TEST_F(GridTest, PressAloneChangesNothingUnlessSwitchedOff) {
  list.item(5)->setSelected(true);
  press(centre(cell(2)));
  EXPECT_EQ(selected(), QStringList{"card 5"});
  release(centre(cell(2)));

  list.enable_center_rubberband_selection(false);
  press(centre(cell(2)));
  EXPECT_EQ(selected(), QStringList{"card 2"});
  release(centre(cell(2)));
}

TEST_F(GridTest, ClickSelectsOnlyThatItemAndMakesItCurrent) {
  list.item(5)->setSelected(true);
  list.item(6)->setSelected(true);
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centre(cell(2)));
  EXPECT_EQ(selected(), QStringList{"card 2"});
  EXPECT_EQ(list.currentItem(), list.item(2));
}

TEST_F(GridTest, ClickOnEmptySpaceClearsSelectionAndCurrentItem) {
  list.setCurrentItem(list.item(1));
  list.item(5)->setSelected(true);
  QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 45));
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(list.currentItem(), nullptr);
}

TEST_F(GridTest, DragStartsAtExactlyTheStartDragDistance) {
  const int d = QApplication::startDragDistance();
  const QPoint anchor = centre(cell(5));
  struct Case {
    QPoint offset;
    bool drags;
  };
  const Case cases[] = {{{d - 1, 0}, false}, {{0, -(d - 1)}, false}, {{3, d - 4}, false},
                        {{d, 0}, true},      {{-2, d - 2}, true},    {{0, d}, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(at(c.offset.x(), c.offset.y()));
    press(anchor);
    move(anchor + c.offset);
    EXPECT_EQ(QWidget::mouseGrabber() == viewport(), c.drags);
    EXPECT_EQ(band_visible(), c.drags);
    release(anchor + c.offset);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(band_visible());
  }
}

TEST_F(GridTest, BandReplacesTheSelectionAndLeavesTheCurrentItem) {
  list.setCurrentItem(list.item(11));
  ASSERT_EQ(selected(), QStringList{"card 11"});
  press(centre(cell(0)));
  // One step is one change of the selection, however many cells it covers.
  QSignalSpy changes(&list, &QListWidget::itemSelectionChanged);
  move(centre(cell(5)));
  EXPECT_EQ(changes.count(), 1);
  const QStringList covered{"card 0", "card 1", "card 4", "card 5"};
  EXPECT_EQ(selected(), covered);
  EXPECT_EQ(band()->geometry(), QRect(centre(cell(0)), centre(cell(5))));
  // Moving back drops what the band no longer touches.
  move(centre(cell(1)));
  EXPECT_EQ(selected(), (QStringList{"card 0", "card 1"}));
  move(centre(cell(5)));
  release(QPoint(1, 1));
  EXPECT_EQ(selected(), covered);
  EXPECT_EQ(list.currentItem(), list.item(11));
}

// Cell 1 starts at x 90 and cell 4 at y 50: a band edge two pixels short of a cell
// (one free pixel) still touches it, three pixels short does not.
TEST_F(GridTest, BandTouchesCellsUpToOneFreePixelAway) {
  const QPoint anchor = centre(cell(0));
  struct Case {
    QPoint end;
    QStringList expected;
  };
  const Case cases[] = {
      {{88, 20}, {"card 0", "card 1"}},
      {{87, 20}, {"card 0"}},
      {{40, 48}, {"card 0", "card 4"}},
      {{40, 47}, {"card 0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(at(c.end.x(), c.end.y()));
    press(anchor);
    move(c.end);
    release(c.end);
    EXPECT_EQ(selected(), c.expected);
  }
}

// Clicks with Ctrl or Shift go to the stock list: the same clicks on the list with
// its own selection switched off give the same selections.
TEST_F(GridTest, ModifierClicksKeepTheStockBehaviour) {
  const std::pair<Qt::KeyboardModifiers, int> clicks[] = {
      {Qt::NoModifier, 1}, {Qt::ControlModifier, 3}, {Qt::ControlModifier, 1}, {Qt::ShiftModifier, 6}};
  const auto replay = [&] {
    std::vector<QStringList> steps;
    for (const auto &[modifiers, row] : clicks) {
      QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, centre(cell(row)));
      EXPECT_EQ(QApplication::keyboardModifiers(), modifiers);
      steps.push_back(selected());
    }
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    return steps;
  };
  const std::vector<QStringList> ours = replay();
  EXPECT_EQ(ours[1], (QStringList{"card 1", "card 3"}));
  EXPECT_EQ(ours[2], QStringList{"card 3"});
  list.clearSelection();
  list.setCurrentItem(nullptr);
  list.enable_center_rubberband_selection(false);
  EXPECT_EQ(replay(), ours);
}

// The grid scrolls by one row after the last move. A plain release takes the band of
// that moment (one more row); a release with a modifier or a press of another button
// ends the gesture with the selection of the last move.
TEST_F(GridTest, HowTheGestureEnds) {
  fill(28);
  const QStringList last_move{"card 0", "card 1", "card 4", "card 5"};
  struct Case {
    const char *label;
    QStringList expected;
  };
  const Case cases[] = {{"plain release", last_move + QStringList{"card 8", "card 9"}},
                        {"ctrl release", last_move},
                        {"right press", last_move}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    list.verticalScrollBar()->setValue(0);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, centre(cell(0)));
    QTest::mouseMove(viewport(), centre(cell(5)));
    ASSERT_EQ(QWidget::mouseGrabber(), viewport());
    ASSERT_EQ(selected(), last_move);
    list.verticalScrollBar()->setValue(50);
    const QPoint end = centre(cell(0)); // where the release happens plays no part
    if (c.label == std::string("plain release"))
      QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, end);
    else if (c.label == std::string("ctrl release"))
      QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::ControlModifier, end);
    else
      send_mouse(viewport(), QEvent::MouseButtonPress, end, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(band_visible());
    EXPECT_FALSE(autoscroll_timer()->isActive());
    EXPECT_EQ(selected(), c.expected);
    send_mouse(viewport(), QEvent::MouseButtonRelease, end, Qt::RightButton, Qt::NoButton);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 299));
  }
}

// A band of no width (the pointer one pixel left of the press point) is hidden, and a
// move to it clears the selection.
TEST_F(GridTest, EmptyBandIsHiddenAndSelectsNothing) {
  const QPoint anchor = centre(cell(5));
  ASSERT_TRUE(QRect(anchor, anchor + QPoint(-1, 30)).normalized().isEmpty());
  press(anchor);
  move(anchor + QPoint(0, 30));
  ASSERT_FALSE(selected().isEmpty());
  move(anchor + QPoint(-1, 30));
  EXPECT_FALSE(band_visible());
  EXPECT_TRUE(selected().isEmpty());
  release(anchor);
}

TEST(GridMargins, EdgeMarginFollowsTheViewportHeight) {
  const std::pair<int, int> cases[] = {{0, 18},   {30, 18},  {100, 18}, {107, 18}, {108, 18},
                                       {251, 41}, {252, 42}, {300, 42}, {2000, 42}};
  for (const auto &[height, margin] : cases)
    EXPECT_EQ(rubberband_edge_margin(height), margin) << height;
}

TEST_F(GridTest, AutoscrollRunsOnlyInTheEdgeZones) {
  struct Case {
    int height, y;
    bool active;
  };
  const Case cases[] = {{100, 18, true},   {100, 19, false}, {100, 80, false}, {100, 81, true},
                        {100, -40, true},  {100, 140, true}, {300, 42, true},  {300, 43, false},
                        {300, 256, false}, {300, 257, true}, {30, 15, true}};
  QTimer *timer = autoscroll_timer();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  for (const Case &c : cases) {
    SCOPED_TRACE(at(c.height, c.y));
    set_viewport_size(QSize(324, c.height));
    ASSERT_EQ(viewport()->height(), c.height);
    const QPoint anchor(160, c.height / 2);
    press(anchor);
    move(anchor + QPoint(20, 0));
    move(QPoint(180, c.y));
    EXPECT_EQ(timer->isActive(), c.active);
    release(QPoint(180, c.y));
    EXPECT_FALSE(timer->isActive());
  }
}

TEST_F(GridTest, OverlappingZonesScrollUp) {
  fill(28);
  set_viewport_size(QSize(324, 30));
  QScrollBar *bar = list.verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  const int start = bar->value();
  ASSERT_GT(start, 0);
  press(QPoint(160, 5));
  move(QPoint(180, 15));
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() < start; }, 2000));
  release(QPoint(180, 15));
}

TEST_F(GridTest, PointerHeldBelowTheViewportScrollsAndRowsJoin) {
  fill(28); // 40 items: ten rows, content 500 px high
  set_viewport_size(QSize(324, 120));
  QScrollBar *bar = list.verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  press(centre(cell(0)));
  move(QPoint(40, 130));
  EXPECT_EQ(selected(), (QStringList{"card 0", "card 4", "card 8"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 5000));
  QTest::qWait(40);
  QStringList column;
  for (int row = 0; row < 40; row += 4)
    column << QString("card %1").arg(row);
  EXPECT_EQ(selected(), column);
  EXPECT_EQ(band()->geometry().bottom(), 130);
  // At the end of the range the timer goes on while the pointer stays in the zone.
  EXPECT_TRUE(autoscroll_timer()->isActive());
  move(QPoint(40, 60));
  EXPECT_FALSE(autoscroll_timer()->isActive());
  release(QPoint(40, 60));
  EXPECT_EQ(selected(), column.mid(0, 9)); // the pointer now lies in row 8
}

// On the sound-effect grid the card may reach beyond its item's own rectangle: a band
// that touches only the card still selects the row.
TEST(SfxGrid, BandHitsTheCardWhereItReachesBeyondTheItem) {
  AssetGridListWidget list;
  configure_asset_grid(&list, "SfxAssetList");
  list.setGridSize(QSize(100, 110));
  for (const char *name : {"a.wav", "b.wav"}) {
    SfxCardWidget *card = add_sfx(&list, Json{{"name", name}});
    card->setFixedSize(70, 96);
  }
  for (int row = 0; row < 2; ++row)
    list.item(row)->setSizeHint(QSize(40, 30));
  list.resize(400, 300);
  show_and_wait(&list);
  const QRect item_rect = list.visualItemRect(list.item(0));
  const QRect card_rect = list.itemWidget(list.item(0))->geometry();
  ASSERT_LT(item_rect.bottom() + 20, card_rect.bottom());
  ASSERT_LT(card_rect.right() + 10, list.visualItemRect(list.item(1)).left());
  const QPoint anchor(card_rect.right() + 5, item_rect.bottom() + 10);
  send_mouse(list.viewport(), QEvent::MouseButtonPress, anchor, Qt::LeftButton, Qt::LeftButton);
  send_mouse(list.viewport(), QEvent::MouseMove, anchor + QPoint(-10, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(list.item(0)->isSelected());
  EXPECT_FALSE(list.item(1)->isSelected());
  send_mouse(list.viewport(), QEvent::MouseButtonRelease, anchor, Qt::LeftButton, Qt::NoButton);
}

} // namespace
} // namespace nimbrel::testing
