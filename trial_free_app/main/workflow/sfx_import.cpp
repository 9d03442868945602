/*
 * Fetches the selected audio items from the backend and merges them into the store's `sfx` list in
 * one pass. The run object shares the caller's store, maps ids to list positions and collects
 * errors, starting with those the backend reported. Each accepted payload adds or replaces one
 * record in memory, and saving and rebuilding follow once, after the last payload. A missing media
 * file costs only its own item, whereas an exception from an item ends the run before the save,
 * with the records merged so far still in memory.
 */
#include "trial_free_app/main/workflow/sfx_import.h"

#include <map>
#include <string>
#include <vector>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/workflow/backend_result_values.h"
#include "trial_free_app/main/workflow/busy_button.h"
#include "trial_free_app/main/workflow/sfx_asset.h"
#include "trial_free_app/main/workflow/workflow_report.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

namespace nimbrel {
namespace {

constexpr char MISSING_SOUND_TEXT[] = "找不到音效檔案：";

// One run over the payloads: the store's `sfx` list by id, the counters and the
// error texts.
class SfxImportRun {
public:
  SfxImportRun(Json &store, std::vector<std::string> errors)
      : store_(store), positions_(sfx_positions_by_id(member(store, "sfx"))), errors_(std::move(errors)) {}

  void take(const Json &payload) {
    const std::string media_text = text_form(member(payload, "file_path"));
    const std::optional<std::filesystem::path> media = existing_file_of(payload, "file_path");
    if (!media) {
      errors_.push_back(MISSING_SOUND_TEXT + lexical_normal_text(media_text));
      return;
    }
    // Needs the file found above: without a `clip_uid` the id is derived from that file's path.
    const std::string id = sfx_asset_id(payload, *media);
    const auto found = positions_.find(id);
    // Copies: nothing points into the store while files are copied.
    const Json stored = found == positions_.end() ? Json() : store_["sfx"][found->second];
    // A stored volume that is no number throws here, before this payload has changed the store.
    const double kept_volume = found == positions_.end() ? DEFAULT_SFX_VOLUME_DB : stored_sfx_volume(stored);
    const auto managed = local_audio_source_path(*media);
    Json record = refreshed_sfx_asset(stored, payload, id, media_text, kept_volume, managed);
    // A record the store file cannot hold (a managed path that is not UTF-8) would make
    // every later save fail: it fails this run instead.
    json_compact(record);
    if (found == positions_.end()) {
      // The lookup creates the key when the store has no list yet, and push_back turns that null
      // into an array.
      Json &list = store_["sfx"];
      list.push_back(std::move(record));
      // Lets a second payload with the same id refresh this record instead of adding another:
      // after five records the new one is at 5, and the pair counts as one added and one updated.
      positions_[id] = list.size() - 1;
      ++added_;
    } else {
      // The position is still right, because a run only appends records or replaces them in place.
      store_["sfx"][found->second] = std::move(record);
      ++updated_;
    }
  }

  int64_t added() const { return added_; }
  int64_t updated() const { return updated_; }
  const std::vector<std::string> &errors() const { return errors_; }

private:
  Json &store_;
  std::map<std::string, size_t> positions_;
  std::vector<std::string> errors_;
  int64_t added_ = 0;
  int64_t updated_ = 0;
};

void tell_user(QWidget *window, bool any_payload, const std::vector<std::string> &errors) {
  // With nothing selected, the backend's own errors take precedence over the hint to select
  // something first.
  if (!any_payload)
    show_plain_warning(window, QStringLiteral("加入音效失敗"),
                       errors.empty() ? QStringLiteral("請先在 Media Pool 選取音效素材。") : joined_lines(errors));
  else if (!errors.empty())
    show_plain_warning(window, QStringLiteral("部分音效未加入"), joined_lines(errors));
}

void run_import(const AssetWorkspace &workspace) {
  const Json result = workspace.backend.execute("get_selected_audio", Json(), ASSET_COMMAND_TIMEOUT);
  const std::vector<Json> payloads = result_objects(result, "audio");
  SfxImportRun run(workspace.store, result_error_texts(result));
  for (const Json &payload : payloads)
    run.take(payload);
  if (run.added() > 0 || run.updated() > 0) {
    save_local_store(workspace.store);
    workspace.rebuild_grids();
  }
  write_runtime_event("sfx_import_finished", Json{{"selected_count", result_count(result, "selected_count")},
                                                  {"added_count", run.added()},
                                                  {"updated_count", run.updated()},
                                                  {"errors", event_text_list(run.errors())}});
  tell_user(workspace.window, !payloads.empty(), run.errors());
}

} // namespace

void import_selected_sfx(const AssetWorkspace &workspace, QPushButton *add_button) {
  // Declared outside the try block, so the failure box also appears while the button is still
  // busy.
  const BusyButton busy(add_button, workspace.ui_text(QStringLiteral("加入中...")));
  try {
    run_import(workspace);
  } catch (...) {
    report_import_failure(workspace.window, "sfx_import_failed", QStringLiteral("加入音效失敗"));
  }
}

} // namespace nimbrel
