/*
 * Draws one grid cell from the model's icon and text. The geometry comes from
 * asset_grid_cell_layout; the tile is drawn first because its fill would cover the preview and the
 * name.
 */
#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"

#include <QIcon>
#include <QPainter>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/widgets/asset_grid_cell_layout.h"

namespace nimbrel {
namespace {

const QColor TILE_FILL("#343943");
const QColor BORDER_NORMAL("#555d69");
const QColor BORDER_HOVER("#748093");
const QColor BORDER_SELECTED("#95ffbc");
const QColor NAME_COLOR("#eef1f4");

void draw_tile(QPainter *painter, const QRect &rect, QStyle::State state) {
  const bool selected = state & QStyle::State_Selected;
  const bool hovered = state & QStyle::State_MouseOver;
  QColor border = BORDER_NORMAL;
  if (hovered)
    border = BORDER_HOVER;
  // Tested after hover, so a tile that is both keeps the selection colour.
  if (selected)
    border = BORDER_SELECTED;
  painter->setBrush(TILE_FILL);
  painter->setPen(QPen(border, selected ? 2 : 1, Qt::SolidLine));
  // The outline reaches past the right and bottom of the rectangle it is given; one pixel less
  // there keeps it inside the clip set by paint.
  painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 6, 6);
}

// The preview, shown whole, as large as fits, centred.
void draw_preview(QPainter *painter, const QVariant &decoration, const AssetGridCellLayout &layout) {
  // A decoration of another type, or none, leaves the tile without a preview.
  if (decoration.userType() != QMetaType::QIcon)
    return;
  const QPixmap pixmap = decoration.value<QIcon>().pixmap(layout.icon_size, QIcon::Normal, QIcon::Off);
  if (pixmap.isNull())
    return;
  // A 100 x 50 pixmap in a 72 x 28 area becomes 56 x 28; smaller pixmaps are enlarged the same
  // way.
  QRect target(QPoint(0, 0), pixmap.size().scaled(layout.preview_rect.size(), Qt::KeepAspectRatio));
  target.moveCenter(layout.preview_rect.center());
  painter->drawPixmap(target, pixmap);
}

} // namespace

void AssetGridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const {
  guarded([&] {
    // The hint, clip, brush and pen set below last until restore(), so they do not carry over to
    // whatever is drawn next with this painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const AssetGridCellLayout layout = asset_grid_cell_layout(option.rect, option.decorationSize);
    painter->setClipRect(layout.rect);
    draw_tile(painter, layout.rect, option.state);
    draw_preview(painter, index.data(Qt::DecorationRole), layout);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(NAME_COLOR);
    const QString elided = option.fontMetrics.elidedText(text, Qt::ElideRight, layout.text_rect.width());
    painter->drawText(layout.text_rect, Qt::AlignHCenter | Qt::AlignVCenter, elided);
    painter->restore();
  });
}

} // namespace nimbrel
