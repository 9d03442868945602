/*
 * Supplies the asset actions with everything they would take from the window, bundled as an
 * AssetWorkspace and InsertControls. A test seeds the store first, passes workspace() and the
 * controls to an action, then compares `store` with the store file. The record helpers describe
 * title cards and effects, and card_record also writes the files its record names.
 */
#include "tests/workflow/workflow_fixture.h"

#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/interface_language.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel::testing {
namespace fs = std::filesystem;

WorkflowFixture::WorkflowFixture()
    : store(default_store()), backend(&write_runtime_event), carrier(media / "text_plus_carrier.drb") {
  ensure_portable_data_layout();
  // The carrier has to exist on disk, or every insert with a card would stop at the carrier gate;
  // a test that wants the gate points `carrier` elsewhere.
  write_text_file(carrier, "carrier");
  video_track.setRange(1, 99);
  audio_track.setRange(1, 99);
  video_track.setValue(2);
  audio_track.setValue(2);
}

void WorkflowFixture::seed(const Json &seeded) {
  save_local_store(seeded);
  // Loaded back instead of copied from `seeded`, so memory and file start out equal.
  store = load_local_store();
}

AssetWorkspace WorkflowFixture::workspace() {
  // The lambdas read `language` and count `rebuilds` through `this` when called, so a test may
  // switch language at any time, but the workspace must not outlive the fixture.
  return AssetWorkspace{store, backend, &window,
                        [this](const QString &text) { return translated_ui_text(text, language); },
                        [this] { ++rebuilds; }};
}

InsertControls WorkflowFixture::insert_controls() {
  return InsertControls{&insert_button, &video_track, &audio_track, carrier};
}

fs::path WorkflowFixture::media_file(const std::string &name, const std::string &bytes) {
  const fs::path path = media / name;
  write_text_file(path, bytes);
  return path;
}

std::string WorkflowFixture::store_file_text() const { return read_text_file(local_store_path()); }

Json WorkflowFixture::store_file() const { return parse_json_text(store_file_text()); }

QString button_state(const QPushButton &button) {
  return QString("%1 %2").arg(button.isEnabled() ? "enabled" : "disabled", button.text());
}

Json card_record(const std::string &id, const std::string &name, const fs::path &folder) {
  const fs::path drt = folder / (id + ".drt");
  const fs::path still = folder / (id + ".png");
  write_text_file(drt, "drt");
  write_text_file(still, "png");
  return Json{{"drt_path", path_to_text(drt)},
              {"still_path", path_to_text(still)},
              {"name", name},
              {"clip_uid", "uid-" + id},
              {"style_only", true},
              {"animation_stripped", true},
              {"id", id},
              {"preview_path", path_to_text(still)}};
}

Json plain_sfx_record(const std::string &id, const std::string &name, const fs::path &file) {
  return Json{{"id", id},
              {"volume_db", 0.0},
              {"file_path", path_to_text(file)},
              {"name", name},
              {"asset_kind", "sfx"},
              {"mark_range", nullptr},
              {"original_file_path", path_to_text(file)}};
}

} // namespace nimbrel::testing
