#pragma once

#include <QString>

namespace nimbrel {

class AssetGridListWidget;

// Sets up one asset grid of the main window: an icon grid laid out anew on resize,
// wide selection by click and by the centre rubber band, and, for the title-card grid
// ("CardAssetList"), the cell-painting delegate.
void configure_asset_list(AssetGridListWidget *list, const QString &object_name);

} // namespace nimbrel
