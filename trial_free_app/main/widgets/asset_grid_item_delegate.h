#pragma once

#include <QStyledItemDelegate>

namespace nimbrel {

// Paints a title card: a rounded dark tile whose border shows hover and selection,
// the preview fitted into its upper part and the elided name centred below.
class AssetGridItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace nimbrel
