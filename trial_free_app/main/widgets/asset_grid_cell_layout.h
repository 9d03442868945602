#pragma once

#include <QRect>
#include <QSize>

namespace nimbrel {

// Where a title-card cell draws its tile, preview and name.
struct AssetGridCellLayout {
  QRect rect;         // the tile: the cell shrunk by 2 px left and right, 5 px top and bottom
  QSize icon_size;    // the size the preview pixmap is asked for
  bool compact;       // tile at most 72 px tall: tighter paddings
  QRect preview_rect; // area the preview is fitted into
  QRect text_rect;    // one line for the name
};

// The layout of a cell whose option rectangle is `cell` and whose decoration size
// is `decoration_size` (an invalid size stands for 120 x 72).
AssetGridCellLayout asset_grid_cell_layout(const QRect &cell, const QSize &decoration_size);

} // namespace nimbrel
