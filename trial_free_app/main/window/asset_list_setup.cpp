/*
 * Creates the asset sections and gives their grids shared view settings. build_asset_section()
 * nests the buttons and the list in one frame and passes the list through configure_asset_list(),
 * where the object name also decides whether the card delegate is installed.
 */
#include "trial_free_app/main/window/asset_list_setup.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "trial_free_app/main/widgets/asset_grid_item_delegate.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"

namespace nimbrel {

void configure_asset_list(AssetGridListWidget *list, const QString &object_name) {
  list->setObjectName(object_name);
  list->setViewMode(QListView::IconMode);
  list->setResizeMode(QListView::Adjust);
  // Icon mode lets items be dragged about by default; Static pins them in their cells.
  list->setMovement(QListView::Static);
  list->setSpacing(2);
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideRight);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always there keeps the viewport width steady, so the columns do not shift when
  // the content outgrows the view.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionRectVisible(false);
  list->enable_center_rubberband_selection(true);
  // setItemDelegate() takes no ownership, so the list is made the delegate's parent and deletes
  // it.
  if (object_name == "CardAssetList")
    list->setItemDelegate(new AssetGridItemDelegate(list));
}

AssetSection build_asset_section(QWidget *parent, const QString &add_text, const QString &remove_text,
                                 const QString &object_name) {
  auto *section = new QFrame(parent);
  section->setObjectName("SectionFrame");
  section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto *layout = new QVBoxLayout(section);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);

  auto *buttons = new QHBoxLayout();
  buttons->setSpacing(6);
  auto *add_button = new QPushButton(add_text, section);
  auto *remove_button = new QPushButton(remove_text, section);
  buttons->addWidget(add_button);
  buttons->addWidget(remove_button);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto *list = new AssetGridListWidget(section);
  configure_asset_list(list, object_name);
  layout->addWidget(list, 1);
  // Plain pointers into one widget tree: the frame owns the list and both buttons, and they die
  // with it.
  return {section, list, add_button, remove_button};
}

} // namespace nimbrel
