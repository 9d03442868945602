#pragma once

#include <QString>

class QFrame;
class QPushButton;
class QWidget;

namespace nimbrel {

class AssetGridListWidget;

// Sets up one asset grid of the main window: an icon grid laid out anew on resize,
// wide selection by click and by the centre rubber band, and, for the title-card grid
// ("CardAssetList"), the cell-painting delegate.
void configure_asset_list(AssetGridListWidget *list, const QString &object_name);

// One asset section of the main window: a framed box holding a row with the add and
// remove buttons above its grid (set up by configure_asset_list), which takes the
// space left.
struct AssetSection {
  QFrame *frame;
  AssetGridListWidget *list;
  QPushButton *add_button;
  QPushButton *remove_button;
};
AssetSection build_asset_section(QWidget *parent, const QString &add_text, const QString &remove_text,
                                 const QString &object_name);

} // namespace nimbrel
