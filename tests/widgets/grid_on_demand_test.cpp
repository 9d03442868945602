// What the grids build only when it is shown: title-card pictures decoded at their
// first paint, sound-effect cards made for the rows near the screen.
#include <chrono>
#include <thread>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/support/test_pictures.h"
#include "tests/widgets/widget_harness.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/store/preview_thumbnail.h"
#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/grid_picture_cache.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"

namespace nimbrel::testing {
namespace {
namespace fs = std::filesystem;

// One title-card cell of the largest grid, painted by the grid's delegate.
QImage painted_cell(const QIcon &icon) {
  QStandardItemModel model;
  auto *item = new QStandardItem("開場字卡");
  item->setIcon(icon);
  model.appendRow(item);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 92, 65);
  option.decorationSize = QSize(82, 45);
  option.fontMetrics = QFontMetrics(QApplication::font());
  QImage image(92, 65, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  AssetGridItemDelegate().paint(&painter, option, model.index(0, 0));
  return image;
}

TEST(PicturesOnDemand, ACellPaintsTheSameFromItsThumbnailAsFromTheFullPicture) {
  IsolatedFolders folders;
  TempDir users;
  const fs::path picture = users / "card.png";
  ASSERT_TRUE(title_still(Qt::darkCyan).save(path_to_qstring(picture)));
  const auto read_only = std::make_shared<const std::vector<CanonicalFolder>>();
  const QImage before = painted_cell(QIcon(QPixmap(path_to_qstring(picture))));
  const fs::path thumbnail = thumbnail_path(picture).value();

  const QIcon lazy = lazy_picture_icon(picture, QSize(312, 124), read_only);
  EXPECT_FALSE(lazy.isNull());
  EXPECT_FALSE(is_existing_file(thumbnail)) << "nothing is decoded before a paint";
  EXPECT_EQ(painted_cell(lazy), before);
  EXPECT_TRUE(is_existing_file(thumbnail));
  EXPECT_EQ(folder_entries(users.path()), (std::vector<std::string>{"card.png"}));
  // A later paint, from the thumbnail alone.
  EXPECT_EQ(painted_cell(lazy_picture_icon(picture, QSize(312, 124), read_only)), before);
}

TEST(PicturesOnDemand, APictureReplacedOnDiskIsPaintedAnewEvenWithItsOldSizeAndTime) {
  IsolatedFolders folders;
  TempDir users;
  // BMP files of one size have one byte size.
  const fs::path picture = users / "card.bmp";
  const auto read_only = std::make_shared<const std::vector<CanonicalFolder>>();
  const QIcon icon = lazy_picture_icon(picture, QSize(312, 124), read_only);
  QImage shown;
  for (QColor color : {QColor(Qt::darkCyan), QColor(Qt::darkRed), QColor(Qt::darkGreen)}) {
    const bool first = shown.isNull();
    const auto bytes = first ? 0 : fs::file_size(picture);
    const auto time = first ? fs::file_time_type() : fs::last_write_time(picture);
    // The change time ticks with the kernel's coarse clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(title_still(color).save(path_to_qstring(picture), "bmp"));
    if (!first) {
      fs::last_write_time(picture, time);
      ASSERT_EQ(fs::file_size(picture), bytes);
    }
    const QImage now = painted_cell(icon);
    if (!first) {
      EXPECT_NE(now, shown);
    }
    // As a picture never shown before, under a name of its own, is painted.
    const fs::path copy = users / ("copy_" + color.name().toStdString().substr(1) + ".bmp");
    fs::copy_file(picture, copy);
    EXPECT_EQ(now, painted_cell(lazy_picture_icon(copy, QSize(312, 124), read_only)));
    shown = now;
  }
}

// Two sound-effect grids of one window size: one with a card on every row, one whose
// cards are made on demand.
class CardsOnDemand : public ::testing::Test {
protected:
  static constexpr int ROWS = 200;

  CardsOnDemand() {
    for (int row = 0; row < ROWS; ++row) {
      const Json asset{{"name", "fx" + std::to_string(row) + ".wav"}};
      add_sfx(every_row.sfx_list, asset);
      auto *item = new QListWidgetItem();
      item->setSizeHint(QSize(84, 96));
      item->setData(Qt::UserRole, row);
      on_demand.sfx_list->addItem(item);
    }
    on_demand.sfx_list->set_item_widget_maker([this](QListWidgetItem *item, QWidget *reused) -> QWidget * {
      const Json asset{{"name", "fx" + item->data(Qt::UserRole).toString().toStdString() + ".wav"}};
      if (auto *card = qobject_cast<SfxCardWidget *>(reused)) {
        card->show_asset(asset, {}, {});
        return card;
      }
      ++made;
      return new SfxCardWidget(asset, QSize(66, 22), on_demand.sfx_list);
    });
    for (HarnessWindow *window : {&every_row, &on_demand}) {
      show_and_wait(window);
      refresh_grid_metrics(window->card_list, window->sfx_list);
      QApplication::processEvents();
    }
  }

  // The rows with a card, but for the last row, which always has one.
  std::vector<int> carded_rows() const {
    std::vector<int> rows;
    for (int row = 0; row < ROWS - 1; ++row)
      if (on_demand.sfx_list->itemWidget(on_demand.sfx_list->item(row)) != nullptr)
        rows.push_back(row);
    return rows;
  }

  static std::vector<int> selected_rows(QListWidget *list) {
    std::vector<int> rows;
    for (int row = 0; row < list->count(); ++row)
      if (list->item(row)->isSelected())
        rows.push_back(row);
    return rows;
  }

  HarnessWindow every_row;
  HarnessWindow on_demand;
  int made = 0;
};

TEST_F(CardsOnDemand, OnlyRowsNearTheScreenHaveCardsSizedByTheMetrics) {
  AssetGridListWidget *list = on_demand.sfx_list;
  const int height = list->viewport()->height();
  const std::vector<int> rows = carded_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 0);
  EXPECT_EQ(static_cast<int>(rows.size()), rows.back() + 1);
  EXPECT_LT(list->visualItemRect(list->item(rows.back())).top(), 2 * height);
  EXPECT_GE(list->visualItemRect(list->item(rows.back() + 1)).top(), 2 * height);
  const QSize card_size = grid_metrics_for_viewport_width(list->viewport()->width()).sfx_card_size;
  for (int row : rows) {
    EXPECT_EQ(list->itemWidget(list->item(row))->size(), card_size);
    EXPECT_EQ(list->itemWidget(list->item(row))->geometry(),
              every_row.sfx_list->itemWidget(every_row.sfx_list->item(row))->geometry());
  }

  EXPECT_NE(list->itemWidget(list->item(ROWS - 1)), nullptr) << "the last row has its card";

  // Scrolled to the middle: the rows around it have cards, those at the top none but
  // the first row's.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  std::vector<int> middle = carded_rows();
  ASSERT_FALSE(middle.empty());
  EXPECT_EQ(middle.front(), 0) << "the first row keeps its card";
  middle.erase(middle.begin());
  ASSERT_FALSE(middle.empty());
  EXPECT_GT(middle.front(), rows.back());
  EXPECT_LT(middle.back(), ROWS - 2);
  EXPECT_EQ(static_cast<int>(middle.size()), middle.back() - middle.front() + 1);
  const int made_before = made;
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 1);
  EXPECT_EQ(made, made_before) << "a small scroll inside the band makes nothing";
}

TEST_F(CardsOnDemand, RubberBandsSelectTheSameRowsAsWithACardOnEveryRow) {
  const int height = on_demand.sfx_list->viewport()->height();
  const int width = on_demand.sfx_list->viewport()->width();
  const QPoint bands[][2] = {
      {{3, 3}, {width - 3, 5 * height}},    // down to rows far below the screen
      {{50, 40}, {120, 60}},                // a few cells in the first rows
      {{width - 2, 90}, {width - 30, 101}}, // the edges of cells and the gaps between
  };
  for (const auto &band : bands) {
    for (HarnessWindow *window : {&every_row, &on_demand}) {
      QWidget *viewport = window->sfx_list->viewport();
      send_mouse(viewport, QEvent::MouseButtonPress, band[0], Qt::LeftButton, Qt::LeftButton);
      send_mouse(viewport, QEvent::MouseMove, band[1], Qt::NoButton, Qt::LeftButton);
      send_mouse(viewport, QEvent::MouseButtonRelease, band[1], Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_FALSE(selected_rows(every_row.sfx_list).empty());
    EXPECT_EQ(selected_rows(on_demand.sfx_list), selected_rows(every_row.sfx_list));
  }
}

TEST_F(CardsOnDemand, ACardWithTheKeyboardFocusStaysWhileItsRowIsAway) {
  AssetGridListWidget *list = on_demand.sfx_list;
  auto *card = qobject_cast<SfxCardWidget *>(list->itemWidget(list->item(1)));
  ASSERT_NE(card, nullptr);
  on_demand.activateWindow();
  card->volume->setFocus();
  ASSERT_TRUE(card->volume->hasFocus());
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  EXPECT_EQ(list->itemWidget(list->item(1)), card);
  EXPECT_EQ(list->itemWidget(list->item(2)), nullptr);
}

} // namespace
} // namespace nimbrel::testing
