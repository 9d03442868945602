/*
 * Splits a cell into tile, preview and name line by arithmetic alone, with paddings chosen by the
 * tile's height.
 */
#include "trial_free_app/main/widgets/asset_grid_cell_layout.h"

#include <algorithm>

namespace nimbrel {
namespace {

struct Paddings {
  int side, preview_top, bottom, text_height, gap;
};

constexpr Paddings REGULAR{10, 8, 8, 20, 4};
constexpr Paddings COMPACT{8, 6, 5, 16, 2};
constexpr int COMPACT_MAX_HEIGHT = 72;
const QSize DEFAULT_ICON_SIZE(120, 72);

} // namespace

AssetGridCellLayout asset_grid_cell_layout(const QRect &cell, const QSize &decoration_size) {
  AssetGridCellLayout layout;
  layout.rect = cell.adjusted(2, 5, -2, -5);
  layout.icon_size = decoration_size.isValid() ? decoration_size : DEFAULT_ICON_SIZE;
  layout.compact = layout.rect.height() <= COMPACT_MAX_HEIGHT;
  const Paddings &pad = layout.compact ? COMPACT : REGULAR;
  const QRect &rect = layout.rect;

  // A cell 65 px high gives a compact tile of 55 px and 55 - 6 - 5 - 16 = 28 px for the preview,
  // even if the icon is 45 px high.
  const int preview_height =
      std::min(layout.icon_size.height(), std::max(20, rect.height() - pad.preview_top - pad.bottom - pad.text_height));
  layout.preview_rect = QRect(rect.left() + pad.side, rect.top() + pad.preview_top,
                              std::max(16, rect.width() - 2 * pad.side), std::max(16, preview_height));
  // QRect::bottom() is the last pixel row, hence the + 1. The smaller value keeps the bottom
  // padding: in that 55 px tile, 34 rather than 35 from its top.
  const int text_top =
      std::min(rect.bottom() - pad.text_height - pad.bottom + 1, layout.preview_rect.bottom() + pad.gap);
  layout.text_rect = QRect(rect.left() + 6, text_top, std::max(12, rect.width() - 12), pad.text_height);
  return layout;
}

} // namespace nimbrel
