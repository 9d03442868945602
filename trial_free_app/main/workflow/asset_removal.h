#pragma once

#include <set>
#include <string>

#include "trial_free_app/main/workflow/asset_workspace.h"

namespace nimbrel {

// Take every record whose id is selected out of the store's `cards` (`sfx`), save
// with the workspace's `save_change` and rebuild; log `text_plus_removed`
// (`sfx_removed`) with the number removed. No file is deleted. An empty selection
// only shows its hint; a card removal that matched nothing says so after the save.
// An error the save throws is left to the caller, the records already out of memory.
void remove_selected_cards(const AssetWorkspace &workspace, const std::set<std::string> &selected);
void remove_selected_sfx(const AssetWorkspace &workspace, const std::set<std::string> &selected);

} // namespace nimbrel
