/*
 * Turns a viewport width into the pixel sizes of both asset grids and writes them to the two
 * lists. The calculation depends on the width alone, and the refresh feeds it one width for both
 * lists, so their cells are equally wide. Size hints go to the items present at the call; an item
 * added afterwards gets none from here until the refresh runs again.
 */
#include "trial_free_app/main/widgets/grid_metrics.h"

#include <algorithm>

#include <QListWidget>

#include "trial_free_app/main/widgets/asset_grid_list_widget.h"

namespace nimbrel {
namespace {

constexpr int COLUMNS = 5;
constexpr int GRID_SPACING = 2;
constexpr int MIN_CELL_WIDTH = 72;
constexpr int MAX_CELL_WIDTH = 92;
constexpr int MIN_ICON_WIDTH = 68;
constexpr int MIN_ICON_HEIGHT = 28;
constexpr double ICON_HEIGHT_FACTOR = 0.56;
constexpr int SFX_CELL_HEIGHT = 106;
constexpr int SFX_CARD_HEIGHT = 96;

} // namespace

// At a width of 452 the cell is (452 - 12) / 5 = 88, the icon 78 by 43 (43.68 cut off), the
// title-card cell 88 by 63 and the sound-effect card 84 by 96.
GridMetrics grid_metrics_for_viewport_width(int viewport_width) {
  const int width = std::max(1, viewport_width);
  // Integer division truncates toward zero, also for the negative values of a
  // viewport narrower than its gaps.
  const int cell = std::max(MIN_CELL_WIDTH, std::min(MAX_CELL_WIDTH, (width - GRID_SPACING * (COLUMNS + 1)) / COLUMNS));
  const int icon_width = std::max(MIN_ICON_WIDTH, cell - 10);
  const int icon_height = std::max(MIN_ICON_HEIGHT, static_cast<int>(icon_width * ICON_HEIGHT_FACTOR));
  GridMetrics metrics;
  metrics.cell_width = cell;
  metrics.icon_size = QSize(icon_width, icon_height);
  metrics.card_cell = QSize(cell, icon_height + 20);
  metrics.sfx_cell = QSize(cell, SFX_CELL_HEIGHT);
  metrics.sfx_card_size = QSize(std::max(MIN_ICON_WIDTH, cell - 4), SFX_CARD_HEIGHT);
  return metrics;
}

void refresh_grid_metrics(QListWidget *card_list, QListWidget *sfx_list) {
  const GridMetrics metrics =
      grid_metrics_for_viewport_width(std::min(card_list->viewport()->width(), sfx_list->viewport()->width()));

  card_list->setIconSize(metrics.icon_size);
  card_list->setGridSize(metrics.card_cell);
  const int card_count = card_list->count();
  for (int row = 0; row < card_count; ++row)
    card_list->item(row)->setSizeHint(metrics.card_cell);

  sfx_list->setGridSize(metrics.sfx_cell);
  const int sfx_count = sfx_list->count();
  for (int row = 0; row < sfx_count; ++row) {
    QListWidgetItem *item = sfx_list->item(row);
    item->setSizeHint(metrics.sfx_cell);
    // Null for a row that carries no card at the moment; such a row still gets its size hint.
    if (QWidget *card = sfx_list->itemWidget(item))
      card->setFixedSize(metrics.sfx_card_size);
  }
  // Cards made later, as their rows scroll into view, take the same size.
  if (auto *grid = qobject_cast<AssetGridListWidget *>(sfx_list))
    grid->set_item_widget_size(metrics.sfx_card_size);
}

} // namespace nimbrel
