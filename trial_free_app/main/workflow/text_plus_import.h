#pragma once

#include <filesystem>

#include "trial_free_app/main/workflow/asset_workspace.h"

class QPushButton;

namespace nimbrel {

// Asks Resolve to export the Text+ items selected in the Media Pool into a new batch
// folder of the data folder's "card_imports" and adds every exported card whose two files
// exist to the end of the store's `cards`; saves and rebuilds when any came. Logs
// `text_plus_import_finished` (or `text_plus_import_failed`) and shows at most one
// warning, while `add_button` stays busy.
void import_selected_text_plus(const AssetWorkspace &workspace, QPushButton *add_button,
                               const std::filesystem::path &carrier_path);

} // namespace nimbrel
