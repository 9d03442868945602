/*
 * Puts the application's style sheet on the harness window and compares colours, sizes and fonts
 * of the real widgets with the expected ones. Colours are read from single pixels of a grabbed
 * widget, so each sample point is chosen to miss text, neighbours and, unless it is the target,
 * the border. The fixture shows the window and sizes the grids first, because the points are
 * computed from the final geometry.
 */
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/widgets/widget_harness.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/style_sheet.h"
#include "trial_free_app/main/widgets/window_title_bar.h"

namespace nimbrel::testing {
namespace {

// Allowed difference per colour channel, for small rounding in rendering.
constexpr int TOLERANCE = 2;

class StyledWindow : public ::testing::Test {
protected:
  // Twelve effects make the list taller than its viewport, which the scroll bar test needs. The
  // grid is sized after the window is shown, when the viewport has its width.
  void SetUp() override {
    for (int i = 0; i < 12; ++i)
      cards.push_back(add_sfx(window.sfx_list, Json{{"name", "聲音 " + std::to_string(i) + ".wav"}}));
    window.setStyleSheet(interface_style_sheet());
    show_and_wait(&window);
    refresh_grid_metrics(window.card_list, window.sfx_list);
    QApplication::processEvents();
  }
  void expect_color(QWidget *widget, QPoint at, const char *expected) {
    const QColor color = grabbed_color(widget, at);
    EXPECT_LE(color_distance(color, QColor(expected)), TOLERANCE)
        << widget->objectName().toStdString() << " at (" << at.x() << ", " << at.y()
        << "): " << color.name().toStdString() << " instead of " << expected;
  }

  HarnessWindow window;
  // Borrowed pointers in row order; the list owns the cards.
  std::vector<SfxCardWidget *> cards;
};

TEST_F(StyledWindow, SelectedAndUnselectedCardsOnATransparentRow) {
  window.sfx_list->item(0)->setSelected(true);
  cards[0]->set_selected(true);
  QApplication::processEvents();
  // Column 1 already shows the background and row 0 the border, so the samples also pin a border
  // one pixel wide.
  for (SfxCardWidget *card : {cards[0], cards[1]}) {
    const bool selected = card == cards[0];
    SCOPED_TRACE(selected ? "selected" : "unselected");
    expect_color(card, QPoint(card->width() / 2, 0), selected ? "#22c55e" : "#555d69");
    expect_color(card, QPoint(card->width() / 2, 2), selected ? "#264033" : "#343943");
    expect_color(card, QPoint(1, card->height() / 2), selected ? "#264033" : "#343943");
  }
  // The strip of the row below its card keeps the list's own background, selected
  // or not.
  AssetGridListWidget *list = window.sfx_list;
  for (int row : {0, 1}) {
    const QRect item = list->visualItemRect(list->item(row));
    // Makes sure the point two pixels above the row's bottom lies below the card: a cell 106 high
    // leaves 10 under a card of 96.
    ASSERT_GT(item.height(), cards[row]->height() + 4);
    expect_color(list->viewport(), QPoint(item.center().x(), item.bottom() - 2), "#2b3037");
  }
  EXPECT_EQ(cards[0]->findChild<QLabel *>("SfxCardName")->font().pixelSize(), 11);
}

TEST_F(StyledWindow, ChromeSectionsAndScrollBar) {
  WindowTitleBar *bar = window.title_bar;
  expect_color(bar, QPoint(bar->language_button->x() - 10, bar->height() / 2), "#1c2127");
  expect_color(bar, QPoint(bar->width() / 2, bar->height() - 1), "#3a4049");
  EXPECT_EQ(bar->maximize_button->size(), QSize(30, 24));
  EXPECT_EQ(bar->close_button->size(), QSize(30, 24));
  // The sheet's 24 px is the button's content height; its 1 px border comes on top.
  EXPECT_EQ(bar->language_button->size(), QSize(42, 26));
  EXPECT_EQ(bar->title_label->font().pixelSize(), 12);
  EXPECT_EQ(bar->title_label->font().weight(), QFont::DemiBold);
  EXPECT_EQ(bar->minimize_button->font().pixelSize(), 18);

  QWidget *section = window.sfx_list->parentWidget();
  expect_color(section, QPoint(section->width() - 12, 12), "#2f343c");
  expect_color(section, QPoint(section->width() / 2, 0), "#454c58");

  QScrollBar *scroll = window.sfx_list->verticalScrollBar();
  // Without an overflow there would be no handle to sample. The list is scrolled to the top, so
  // the handle covers the upper point and the bare groove the lower one.
  ASSERT_GT(scroll->maximum(), 0);
  EXPECT_EQ(scroll->width(), 10);
  expect_color(scroll, QPoint(scroll->width() / 2, 12), "#697486");
  expect_color(scroll, QPoint(scroll->width() / 2, scroll->height() - 12), "#252a30");
}

TEST_F(StyledWindow, MessageBoxInheritsTheSheet) {
  // The box is a window of its own and gets the sheet only through its parent.
  QMessageBox box(QMessageBox::Warning, "加入音效失敗", "請先在 Media Pool 選取音效素材。", QMessageBox::Ok, &window);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  expect_color(&box, QPoint(2, 2), "#252a31");
  // Qt's own object name for the label that holds the message text.
  QLabel *text = box.findChild<QLabel *>("qt_msgbox_label");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->font().pixelSize(), 12);
  QAbstractButton *ok = box.button(QMessageBox::Ok);
  ASSERT_NE(ok, nullptr);
  EXPECT_GE(ok->height(), 28);
  expect_color(ok, QPoint(ok->width() / 2, 0), "#636d7b");
  // Close to the left edge, clear of the centred caption.
  expect_color(ok, QPoint(3, ok->height() / 2), "#414854");
}

} // namespace
} // namespace nimbrel::testing
