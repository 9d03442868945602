#pragma once

#include "trial_free_app/main/workflow/asset_workspace.h"

class QPushButton;

namespace nimbrel {

// Asks Resolve for the audio items selected in the Media Pool. Each item whose media
// file exists becomes a new record at the end of the store's `sfx`, or refreshes the
// record of its id and keeps that record's volume; its file is copied into the
// managed audio folder. A record enters the store only once it is complete. Saves and
// rebuilds when any came; logs `sfx_import_finished` (or `sfx_import_failed`) and
// shows at most one warning, while `add_button` stays busy.
void import_selected_sfx(const AssetWorkspace &workspace, QPushButton *add_button);

} // namespace nimbrel
