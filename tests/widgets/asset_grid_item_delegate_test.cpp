#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "tests/widgets/widget_harness.h"
#include "trial_free_app/main/widgets/asset_grid_cell_layout.h"
#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"

namespace nimbrel::testing {
namespace {

struct LayoutCase {
  const char *name;
  QSize cell, decoration;
  bool compact;
  QSize icon;
  QRect preview, text; // relative to the tile
};

// The tile lies 2 px and 5 px inside the cell; rectangles below are relative to it.
TEST(CellLayout, WorkedExamplesAndNarrowMinima) {
  const LayoutCase cases[] = {
      {"largest grid cell", {92, 65}, {82, 45}, true, {82, 45}, {8, 6, 72, 28}, {6, 34, 76, 16}},
      {"smallest grid cell", {72, 58}, {68, 38}, true, {68, 38}, {8, 6, 52, 21}, {6, 27, 56, 16}},
      {"tall cell, no decoration size", {120, 100}, {}, false, {120, 72}, {10, 8, 96, 54}, {6, 62, 104, 20}},
      {"narrow cell", {10, 30}, {68, 38}, true, {68, 38}, {8, 6, 16, 20}, {6, -1, 12, 16}},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QRect cell(QPoint(30, 40), c.cell);
    const AssetGridCellLayout layout = asset_grid_cell_layout(cell, c.decoration);
    EXPECT_EQ(layout.rect, cell.adjusted(2, 5, -2, -5));
    EXPECT_EQ(layout.compact, c.compact);
    EXPECT_EQ(layout.icon_size, c.icon);
    const QPoint origin = layout.rect.topLeft();
    EXPECT_EQ(layout.preview_rect, c.preview.translated(origin));
    EXPECT_EQ(layout.text_rect, c.text.translated(origin));
  }
}

// The text line sits just above the tile's bottom padding when the preview leaves
// less room, and just below the preview otherwise.
TEST(CellLayout, TextFollowsTheShorterOfPreviewAndTile) {
  const AssetGridCellLayout short_icon = asset_grid_cell_layout(QRect(0, 0, 92, 65), QSize(82, 20));
  EXPECT_EQ(short_icon.text_rect.top(), short_icon.preview_rect.bottom() + 2);
  const AssetGridCellLayout tall_icon = asset_grid_cell_layout(QRect(0, 0, 92, 65), QSize(82, 200));
  EXPECT_EQ(tall_icon.text_rect.bottom(), tall_icon.rect.bottom() - 5);
}

class DelegatePaint : public ::testing::Test {
protected:
  // Paints one cell of 92 x 65 at (10, 10) on a white picture.
  QImage paint(QStyle::State state, const QImage &preview = QImage(), const QString &name = "字卡") {
    QStandardItemModel model;
    auto *item = new QStandardItem(name);
    if (!preview.isNull())
      item->setIcon(QIcon(QPixmap::fromImage(preview)));
    model.appendRow(item);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 10, 92, 65);
    option.state = state;
    option.decorationSize = QSize(82, 45);
    option.fontMetrics = QFontMetrics(QApplication::font());
    QImage image(120, 90, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    AssetGridItemDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing)) << "painter state restored";
    return image;
  }
  static QColor mix(const QColor &a, const QColor &b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
  }
};

// The top edge of the tile runs along y 15; a 1 px antialiased border covers half of
// that row over the fill, a 2 px one all of it.
TEST_F(DelegatePaint, BorderColourFollowsTheState) {
  const QColor fill("#343943");
  struct Case {
    const char *name;
    QStyle::State state;
    QColor edge;
  };
  const Case cases[] = {
      {"normal", QStyle::State_None, mix(QColor("#555d69"), fill)},
      {"hovered", QStyle::State_MouseOver, mix(QColor("#748093"), fill)},
      {"selected", QStyle::State_Selected, QColor("#95ffbc")},
      {"selected and hovered", QStyle::State_Selected | QStyle::State_MouseOver, QColor("#95ffbc")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = paint(c.state);
    EXPECT_LE(color_distance(image.pixelColor(56, 15), c.edge), 8) << image.pixelColor(56, 15).name().toStdString();
    EXPECT_LE(color_distance(image.pixelColor(20, 30), fill), 2);
    // Outside the tile nothing is painted.
    EXPECT_EQ(image.pixelColor(56, 14), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(11, 40), QColor(Qt::white));
  }
}

// A square preview in the 72 x 28 preview area is shown whole, 28 x 28, centred: the
// area beside it keeps the tile's fill.
TEST_F(DelegatePaint, PreviewIsFittedAndCentred) {
  QImage red(45, 45, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const QImage image = paint(QStyle::State_None, red);
  const AssetGridCellLayout layout = asset_grid_cell_layout(QRect(10, 10, 92, 65), QSize(82, 45));
  const QPoint middle = layout.preview_rect.center();
  EXPECT_EQ(image.pixelColor(middle), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(middle + QPoint(13, 0)), QColor(Qt::red));
  EXPECT_LE(color_distance(image.pixelColor(middle + QPoint(16, 0)), QColor("#343943")), 2);
  EXPECT_LE(color_distance(image.pixelColor(layout.preview_rect.left() + 2, middle.y()), QColor("#343943")), 2);
}

// Without a preview the tile shows its name only, in the name colour, on the line
// below the preview area.
TEST_F(DelegatePaint, NameIsDrawnBelowThePreviewArea) {
  const QImage image = paint(QStyle::State_None, QImage(), "WWWWWWWWWWWWWWWWWWWW");
  const AssetGridCellLayout layout = asset_grid_cell_layout(QRect(10, 10, 92, 65), QSize(82, 45));
  int light = 0;
  for (int y = layout.text_rect.top(); y <= layout.text_rect.bottom(); ++y)
    for (int x = layout.rect.left() + 2; x <= layout.rect.right() - 2; ++x)
      if (image.pixelColor(x, y).lightness() > 150) {
        ++light;
        EXPECT_GE(x, layout.text_rect.left());
        EXPECT_LE(x, layout.text_rect.right());
      }
  EXPECT_GT(light, 20);
  for (int y = layout.preview_rect.top(); y <= layout.preview_rect.bottom(); ++y)
    EXPECT_LE(color_distance(image.pixelColor(layout.preview_rect.center().x(), y), QColor("#343943")), 2);
}

} // namespace
} // namespace nimbrel::testing
