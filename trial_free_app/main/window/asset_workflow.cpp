// The asset workflow of the window: each action is a workflow of its own in
// main/workflow/, given what of the window it needs.
#include <QPushButton>

#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/workflow/asset_removal.h"
#include "trial_free_app/main/workflow/asset_selection.h"
#include "trial_free_app/main/workflow/sfx_import.h"
#include "trial_free_app/main/workflow/sfx_volume.h"
#include "trial_free_app/main/workflow/text_plus_import.h"
#include "trial_free_app/main/workflow/timeline_insert.h"

namespace nimbrel {
namespace {

// Bundles what a workflow needs of the window. It is built anew for each action, and its callbacks
// hold a reference to the window, so none of them may be called once the window is gone.
AssetWorkspace workspace_of(MainWindow &window) {
  return AssetWorkspace{window.store,
                        window.backend,
                        &window,
                        [&window](const QString &text) { return window._ui_text(text); },
                        [&window] {
                          // The load comes first: the metrics refresh sizes only items already in
                          // the lists, so it must follow whatever the load puts there.
                          window._load_baseline_assets();
                          window._refresh_grid_metrics();
                        },
                        [&window](const Json &store) { window.change_saver.save(store); }};
}

std::filesystem::path carrier_path() { return resource_root() / "text_plus_carrier.drb"; }

} // namespace

// The namespace qualifier is needed here and in the methods below that share their workflow's
// name: unqualified, the name would find the member itself, which takes other arguments.
void MainWindow::import_selected_text_plus() {
  nimbrel::import_selected_text_plus(workspace_of(*this), add_card_button, carrier_path());
}

void MainWindow::import_selected_sfx() { nimbrel::import_selected_sfx(workspace_of(*this), add_sfx_button); }

void MainWindow::remove_selected_cards() {
  nimbrel::remove_selected_cards(workspace_of(*this), selected_ids(*card_list));
}

void MainWindow::remove_selected_sfx() { nimbrel::remove_selected_sfx(workspace_of(*this), selected_ids(*sfx_list)); }

// Checks the button's state itself, so a call that does not come from a click is also refused
// while the button is disabled.
void MainWindow::insert_selected_cards() {
  // No insert starts inside the event pass of an insert or an import that runs.
  if (!insert_button->isEnabled() || hotkey_import_running())
    return;
  // Both selections are read into local vectors before the insert starts, so a selection that
  // changes while it runs does not alter what is inserted.
  const std::vector<Json> cards = selected_card_assets();
  const std::vector<Json> sound_effects = selected_sfx_assets();
  insert_into_timeline(workspace_of(*this),
                       InsertControls{insert_button, insert_video_track_spin, insert_audio_track_spin, carrier_path()},
                       cards, sound_effects);
}

// Hands over the store and a save callback but no reload, so a volume change cannot reload the
// grids through this call.
void MainWindow::update_sfx_volume(const std::string &asset_id, double volume_db) {
  nimbrel::update_sfx_volume(store, asset_id, volume_db, [this](const Json &saved) { change_saver.save(saved); });
}

// The store key and the list must belong together: ids selected in the title-card grid are looked
// up under "cards", those of the sound-effect grid under "sfx".
std::vector<Json> MainWindow::selected_card_assets() const {
  return selected_assets(store, "cards", selected_ids(*card_list));
}

std::vector<Json> MainWindow::selected_sfx_assets() const {
  return selected_assets(store, "sfx", selected_ids(*sfx_list));
}

} // namespace nimbrel
