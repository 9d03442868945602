// The sound-effect grid filled with 500 cards, and one rubber-band step over 500
// cells, each against the same work done by a stock QListWidget with stock widgets.
// Every benchmark reports our time, the stock time and their ratio.
#include <chrono>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/widgets/style_sheet.h"

namespace nimbrel {
namespace {

constexpr int CELLS = 500;
using Clock = std::chrono::steady_clock;

// Run on both lists, so that a difference in time comes from the classes and not from their
// settings. The vertical scroll bar is shown even over an empty list, which keeps the viewport
// width, and with it the number of columns, from changing as cells arrive. Static movement makes a
// drag select cells instead of moving them.
void configure(QListWidget *list) {
  list->setViewMode(QListView::IconMode);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setSpacing(2);
  list->setWordWrap(false);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// A styled window holding one of our grids and one stock grid side by side.
struct Grids {
  Grids() {
    window.setStyleSheet(interface_style_sheet());
    auto *layout = new QHBoxLayout(&window);
    // Both lists are children of the window, which deletes them; the raw pointers own nothing.
    ours = new AssetGridListWidget(&window);
    configure(ours);
    ours->setSelectionRectVisible(false);
    ours->enable_center_rubberband_selection(true);
    stock = new QListWidget(&window);
    configure(stock);
    layout->addWidget(ours);
    layout->addWidget(stock);
    window.resize(1000, 700);
    window.show();
    // Lets the layout give the lists their real size before a benchmark reads a viewport's width
    // or sends mouse positions.
    QApplication::processEvents();
  }
  QWidget window;
  AssetGridListWidget *ours;
  QListWidget *stock;
};

struct Timing {
  Clock::duration ours{}, stock{};
  // To be called after the loop, when the iteration count is final. Totals of 2 s and 1 s over 5
  // iterations give 400,000 us, 200,000 us and a ratio of 2; below 1, our grid is the faster one.
  void report(benchmark::State &state) const {
    const double iterations = double(state.iterations());
    const double ours_us = std::chrono::duration<double, std::micro>(this->ours).count() / iterations;
    const double stock_us = std::chrono::duration<double, std::micro>(this->stock).count() / iterations;
    state.counters["ours_us"] = ours_us;
    state.counters["stock_us"] = stock_us;
    state.counters["ratio"] = ours_us / stock_us;
  }
};

template <class Work> Clock::duration timed(Work &&work) {
  const auto start = Clock::now();
  work();
  return Clock::now() - start;
}

// A stock card: the same frame, labels and spin box our card builds.
QWidget *stock_card(const QString &waveform, const QString &name, QWidget *parent) {
  auto *card = new QFrame(parent);
  card->setObjectName("SfxCardFrame");
  card->setProperty("selected", false);
  auto *layout = new QVBoxLayout(card);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->setSpacing(3);
  auto *preview = new QLabel(card);
  preview->setObjectName("SfxCardPreview");
  preview->setFixedSize(66, 22);
  preview->setAlignment(Qt::AlignCenter);
  // Scaled once for each card. The 320 x 96 picture is limited by its width here: 66 wide leaves
  // 66 * 96 / 320 = 19 whole pixels of height, within the 22 allowed.
  preview->setPixmap(QPixmap(waveform).scaled(QSize(66, 22), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  layout->addWidget(preview, 0, Qt::AlignHCenter);
  auto *label = new QLabel(name, card);
  label->setObjectName("SfxCardName");
  label->setAlignment(Qt::AlignCenter);
  label->setToolTip(name);
  layout->addWidget(label);
  auto *volume = new QDoubleSpinBox(card);
  volume->setObjectName("SfxCardVolumeSpin");
  volume->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // The range has to precede the value: a spin box starts with a minimum of 0 and would turn -6.0
  // into 0.
  volume->setRange(-60.0, 100.0);
  volume->setDecimals(1);
  volume->setSuffix(" dB");
  volume->setValue(-6.0);
  volume->setAlignment(Qt::AlignCenter);
  layout->addWidget(volume);
  return card;
}

// Clearing a list only schedules its cell widgets for deletion, and processEvents alone does not
// carry that out when no event loop is running. Sending the deferred deletes here frees the old
// cards at once; otherwise each iteration would leave 500 more of them behind.
void clear_list(QListWidget *list) {
  list->clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SfxGridFill(benchmark::State &state) {
  QTemporaryDir folder;
  const QString waveform = folder.filePath("wave.png");
  QImage picture(320, 96, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  picture.save(waveform);
  Grids grids;
  const Json asset{
      {"name", "Door Slam 03.wav"}, {"volume_db", -6.0}, {"waveform_preview_path", waveform.toStdString()}};
  // Worked out once, outside the timed parts, from the width that the window's layout gave the
  // stock list.
  const GridMetrics metrics = grid_metrics_for_viewport_width(grids.stock->viewport()->width());
  Timing timing;
  for (auto _ : state) {
    timing.ours += timed([&] {
      // Removing the previous iteration's cards is part of the measured time, for both lists; the
      // first iteration finds them empty.
      clear_list(grids.ours);
      for (int i = 0; i < CELLS; ++i) {
        auto *item = new QListWidgetItem();
        // The item joins the list before it gets its card, because setItemWidget needs an item
        // that already has a place in the list. The list then owns both.
        grids.ours->addItem(item);
        auto *card = new SfxCardWidget(asset, QSize(66, 22), grids.ours);
        item->setSizeHint(QSize(84, 96));
        grids.ours->setItemWidget(item, card);
      }
      refresh_grid_metrics(grids.ours, grids.ours);
      // Layout and painting are put off until events are processed, so this call belongs inside
      // the timed work.
      QApplication::processEvents();
    });
    timing.stock += timed([&] {
      clear_list(grids.stock);
      for (int i = 0; i < CELLS; ++i) {
        auto *item = new QListWidgetItem();
        grids.stock->addItem(item);
        QWidget *card = stock_card(waveform, "Door Sla...", grids.stock);
        item->setSizeHint(QSize(84, 96));
        grids.stock->setItemWidget(item, card);
      }
      // Does by hand for the stock list what sizing its cells takes: the grid size, then each
      // item's hint and each card's fixed size.
      grids.stock->setGridSize(metrics.sfx_cell);
      for (int row = 0; row < CELLS; ++row) {
        QListWidgetItem *item = grids.stock->item(row);
        item->setSizeHint(metrics.sfx_cell);
        grids.stock->itemWidget(item)->setFixedSize(metrics.sfx_card_size);
      }
      QApplication::processEvents();
    });
  }
  timing.report(state);
}
BENCHMARK(SfxGridFill)->Unit(benchmark::kMillisecond)->Iterations(5);

// The event is handled before sendEvent returns, so timing this call covers the whole reaction.
// For a move, `button` is NoButton, while `buttons` still names the one held down; without it the
// move would not continue a drag.
void send(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Cells of the largest size: title-card cells, or sound-effect cells with their cards.
void size_cells(QListWidget *list, bool with_cards) {
  const GridMetrics metrics = grid_metrics_for_viewport_width(2000);
  list->setIconSize(metrics.icon_size);
  list->setGridSize(with_cards ? metrics.sfx_cell : metrics.card_cell);
  for (int row = 0; row < list->count(); ++row) {
    list->item(row)->setSizeHint(list->gridSize());
    // Title cells have no widget, so itemWidget gives null for them.
    if (QWidget *card = list->itemWidget(list->item(row)))
      card->setFixedSize(metrics.sfx_card_size);
  }
}

// 500 title cells (range 0) or 500 sound-effect cards (range 1) in each grid; a drag
// from the top-left corner of the content, scrolled to the end, then steps that move
// the band's far corner between the fifth column and the second, so every step
// selects or drops 300 cells.
void RubberBandStep(benchmark::State &state) {
  const bool with_cards = state.range(0) != 0;
  Grids grids;
  // Only our grid gets this delegate; the stock list keeps its default one. The view does not own
  // a delegate, so the grid is also made its parent.
  grids.ours->setItemDelegate(new AssetGridItemDelegate(grids.ours));
  QListWidget *lists[] = {grids.ours, grids.stock};
  for (QListWidget *list : lists) {
    // Unlike in SfxGridFill, both lists hold the same kind of card here, which leaves the lists'
    // own selection work to compare.
    for (int i = 0; i < CELLS; ++i) {
      auto *item = new QListWidgetItem(with_cards ? QString() : QString("字卡 %1").arg(i));
      list->addItem(item);
      if (with_cards)
        list->setItemWidget(item, new SfxCardWidget(Json{{"name", "fx.wav"}}, QSize(66, 22), list));
    }
    size_cells(list, with_cards);
  }
  QApplication::processEvents();
  for (QListWidget *list : lists) {
    send(list->viewport(), QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton, Qt::LeftButton);
    send(list->viewport(), QEvent::MouseMove, QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
    // The button is still down: scrolling now stretches the band from the top of the content to
    // its end.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  }
  const auto far_corner = [&](QListWidget *list, int columns) {
    // Four pixels short of the column's right edge, so the band stays out of the next column: with
    // cells 90 wide, five columns end at 446 and two at 176.
    return QPoint(columns * list->gridSize().width() - 4, list->viewport()->height() - 2);
  };
  Timing timing;
  int step = 0;
  for (auto _ : state) {
    // Alternates so that each move changes the selection; repeating one position would leave
    // nothing to do. With five cells to a row, 500 cells make 100 rows, and three columns more or
    // less are 300 cells.
    const int columns = step++ % 2 == 0 ? 5 : 2;
    for (QListWidget *list : lists) {
      const QPoint to = far_corner(list, columns);
      (list == grids.ours ? timing.ours : timing.stock) +=
          timed([&] { send(list->viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); });
    }
  }
  // Read before the release, while the band is still in place. Comparable counts show that both
  // lists did the same work; an odd number of steps ends on five columns, an even one on two.
  state.counters["ours_selected"] = double(grids.ours->selectedItems().size());
  state.counters["stock_selected"] = double(grids.stock->selectedItems().size());
  for (QListWidget *list : lists)
    send(list->viewport(), QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
  timing.report(state);
}
BENCHMARK(RubberBandStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace nimbrel
