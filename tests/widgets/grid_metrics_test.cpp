/*
 * Checks the arithmetic that turns a viewport width into icon, cell and card sizes, and then the
 * step that puts those sizes on two live lists. The first two tests call the function with plain
 * numbers. The fixture tests force real viewports to exact widths before they call
 * refresh_grid_metrics, since the sizes follow from those widths. Their expected sizes obey the
 * same rule as the table, so a change to the rule touches both.
 */
#include <QApplication>
#include <QListWidget>
#include <gtest/gtest.h>

#include "tests/widgets/widget_harness.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"

namespace nimbrel::testing {
namespace {

TEST(GridMetrics, CellSizesFollowTheViewportWidth) {
  struct Case {
    int width, cell;
    QSize icon, card, sfx, sfx_card;
  };
  // The rows fit a cell of (width - 12) / 5, rounded down and held within 72 to 92: 376 gives 72,
  // 377 gives 365 / 5 = 73 and 472 gives 460 / 5 = 92. The icon is 10 narrower than the cell but
  // at least 68 wide, and the card cell is 20 taller than the icon.
  const Case cases[] = {
      {-5, 72, {68, 38}, {72, 58}, {72, 106}, {68, 96}},   {0, 72, {68, 38}, {72, 58}, {72, 106}, {68, 96}},
      {1, 72, {68, 38}, {72, 58}, {72, 106}, {68, 96}},    {376, 72, {68, 38}, {72, 58}, {72, 106}, {68, 96}},
      {377, 73, {68, 38}, {73, 58}, {73, 106}, {69, 96}},  {400, 77, {68, 38}, {77, 58}, {77, 106}, {73, 96}},
      {421, 81, {71, 39}, {81, 59}, {81, 106}, {77, 96}},  {437, 85, {75, 42}, {85, 62}, {85, 106}, {81, 96}},
      {471, 91, {81, 45}, {91, 65}, {91, 106}, {87, 96}},  {472, 92, {82, 45}, {92, 65}, {92, 106}, {88, 96}},
      {2000, 92, {82, 45}, {92, 65}, {92, 106}, {88, 96}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    const GridMetrics m = grid_metrics_for_viewport_width(c.width);
    EXPECT_EQ(m.cell_width, c.cell);
    EXPECT_EQ(m.icon_size, c.icon);
    EXPECT_EQ(m.card_cell, c.card);
    EXPECT_EQ(m.sfx_cell, c.sfx);
    EXPECT_EQ(m.sfx_card_size, c.sfx_card);
  }
}

// Every icon width that occurs gives the same height as the whole-number rule.
TEST(GridMetrics, IconHeightIsFiftySixHundredthsRoundedDown) {
  for (int width = 0; width <= 2000; ++width) {
    const QSize icon = grid_metrics_for_viewport_width(width).icon_size;
    ASSERT_EQ(icon.height(), std::max(28, icon.width() * 56 / 100)) << width;
  }
}

class GridMetricsApply : public ::testing::Test {
protected:
  void SetUp() override {
    for (auto *list : {&cards, &sfx}) {
      configure_asset_grid(list, list == &cards ? "CardAssetList" : "SfxAssetList");
      // No viewport width leads to 10 x 10, so an icon size that was applied can be told from one
      // left alone.
      list->setIconSize(QSize(10, 10));
    }
    for (int i = 0; i < 3; ++i)
      add_card(&cards, QString("card %1").arg(i));
    for (int i = 0; i < 2; ++i)
      add_sfx(&sfx, Json{{"name", "fx.wav"}});
    sfx.addItem(new QListWidgetItem()); // a row whose card is missing
  }
  // Frame and scroll bar take part of the list's width, so the list is resized by what its
  // viewport lacks. A failed ASSERT_EQ leaves only this helper; the calling test carries on.
  void set_viewport_width(QListWidget &list, int width) {
    list.show();
    QApplication::processEvents();
    list.resize(list.width() + width - list.viewport()->width(), 300);
    QApplication::processEvents();
    ASSERT_EQ(list.viewport()->width(), width);
  }

  AssetGridListWidget cards, sfx;
};

TEST_F(GridMetricsApply, TheNarrowerViewportSizesBothGrids) {
  set_viewport_width(cards, 500);
  set_viewport_width(sfx, 421);
  // The narrower viewport is 421 wide, and 409 / 5 rounds down to 81.
  refresh_grid_metrics(&cards, &sfx);
  EXPECT_EQ(cards.iconSize(), QSize(71, 39));
  EXPECT_EQ(cards.gridSize(), QSize(81, 59));
  for (int row = 0; row < cards.count(); ++row)
    EXPECT_EQ(cards.item(row)->sizeHint(), QSize(81, 59));
  EXPECT_EQ(sfx.gridSize(), QSize(81, 106));
  for (int row = 0; row < sfx.count(); ++row)
    EXPECT_EQ(sfx.item(row)->sizeHint(), QSize(81, 106));
  for (int row = 0; row < 2; ++row) {
    QWidget *card = sfx.itemWidget(sfx.item(row));
    EXPECT_EQ(card->minimumSize(), QSize(77, 96));
    EXPECT_EQ(card->maximumSize(), QSize(77, 96));
  }
  EXPECT_EQ(sfx.itemWidget(sfx.item(2)), nullptr);
  // Left alone: the sound-effect grid's icon size and both spacings.
  EXPECT_EQ(sfx.iconSize(), QSize(10, 10));
  EXPECT_EQ(cards.spacing(), 2);
  EXPECT_EQ(sfx.spacing(), 2);

  // Now the card viewport is the narrower one: 368 / 5 rounds down to 73, while the icon stays at
  // its least size, 68 x 38.
  set_viewport_width(cards, 380);
  refresh_grid_metrics(&cards, &sfx);
  EXPECT_EQ(cards.gridSize(), QSize(73, 58));
  EXPECT_EQ(sfx.gridSize(), QSize(73, 106));
}

TEST_F(GridMetricsApply, EmptyListsGetTheirSizesOnly) {
  cards.clear();
  sfx.clear();
  set_viewport_width(cards, 472);
  set_viewport_width(sfx, 472);
  refresh_grid_metrics(&cards, &sfx);
  EXPECT_EQ(cards.iconSize(), QSize(82, 45));
  EXPECT_EQ(cards.gridSize(), QSize(92, 65));
  EXPECT_EQ(sfx.gridSize(), QSize(92, 106));
}

} // namespace
} // namespace nimbrel::testing
