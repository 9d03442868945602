#include "trial_free_app/main/window/asset_list_setup.h"

#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"

namespace nimbrel {

void configure_asset_list(AssetGridListWidget *list, const QString &object_name) {
  list->setObjectName(object_name);
  list->setViewMode(QListView::IconMode);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setSpacing(2);
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideRight);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionRectVisible(false);
  list->enable_center_rubberband_selection(true);
  if (object_name == "CardAssetList")
    list->setItemDelegate(new AssetGridItemDelegate(list));
}

} // namespace nimbrel
