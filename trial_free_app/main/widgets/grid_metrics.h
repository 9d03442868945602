#pragma once

#include <QSize>

class QListWidget;

namespace nimbrel {

// Cell sizes of both asset grids for a viewport width, five cells a row.
struct GridMetrics {
  int cell_width;      // 72 to 92, both grids
  QSize icon_size;     // title-card previews
  QSize card_cell;     // title-card grid size and item size hint
  QSize sfx_cell;      // sound-effect grid size and item size hint
  QSize sfx_card_size; // fixed size of each sound-effect card
};

GridMetrics grid_metrics_for_viewport_width(int viewport_width);

// Sizes the cells of both grids from the narrower of their two viewports: icon and
// grid size of the title-card list, grid size of the sound-effect list, every item's
// size hint and every sound-effect card's fixed size, also of the cards a grid makes
// later as rows scroll into view.
void refresh_grid_metrics(QListWidget *card_list, QListWidget *sfx_list);

} // namespace nimbrel
