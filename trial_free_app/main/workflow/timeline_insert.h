#pragma once

#include <filesystem>
#include <vector>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/workflow/asset_workspace.h"

class QPushButton;
class QSpinBox;

namespace nimbrel {

// The bottom bar that an insert reads and marks busy, and the carrier sent with every
// title card.
struct InsertControls {
  QPushButton *insert_button = nullptr;
  const QSpinBox *video_track_spin = nullptr;
  const QSpinBox *audio_track_spin = nullptr;
  std::filesystem::path carrier_path;
};

// Inserts the given cards, then the given sound effects, into Resolve's timeline at
// the playhead: one command per record, each failure a line of the one result box;
// logs `timeline_insert_finished`. The insert button stays busy until that box is
// closed. The store is not touched.
void insert_into_timeline(const AssetWorkspace &workspace, const InsertControls &controls,
                          const std::vector<Json> &cards, const std::vector<Json> &sound_effects);

} // namespace nimbrel
