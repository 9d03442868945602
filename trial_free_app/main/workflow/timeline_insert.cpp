/*
 * Sends one backend command per record and gathers counts and errors in a single tally. Cards go
 * first because the first result that names a record frame fixes it for the run, and each later
 * sound command carries that frame. Failures are caught per item, so one bad record does not stop
 * those after it. An empty selection or an absent carrier is turned away before the button goes
 * busy and before a command is sent.
 */
#include "trial_free_app/main/workflow/timeline_insert.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QSpinBox>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/prepared_audio.h"
#include "trial_free_app/main/workflow/backend_result_values.h"
#include "trial_free_app/main/workflow/busy_button.h"
#include "trial_free_app/main/workflow/workflow_report.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

namespace nimbrel {
namespace {

// What one run has counted so far.
struct InsertTally {
  int64_t inserted_cards = 0;
  int64_t inserted_sound_effects = 0;
  // Optional because 0 is a valid frame and must differ from "not known yet".
  std::optional<int64_t> shared_record_frame;
  std::vector<std::string> errors;
};

// Adds a result's count, then takes its record frame when none is known yet; a
// frame that does not convert fails the item after its count was added.
void take_result(const Json &result, int64_t &inserted, InsertTally &tally) {
  inserted = saturating_add(inserted, result_count(result, "inserted_count"));
  // The first frame wins: if one card reports 100 and the next 250, the sounds are sent with 100.
  if (!tally.shared_record_frame)
    tally.shared_record_frame = result_record_frame(result);
}

// Runs one item; any failure becomes its line "name：message".
void insert_item(InsertTally &tally, const Json &record, const char *unnamed, const std::function<void()> &insert) {
  try {
    insert();
  } catch (...) {
    const std::string name = text_form(member(record, "name"));
    tally.errors.push_back((name.empty() ? unnamed : name) + "：" + exception_message(std::current_exception()));
  }
}

Json card_params(const Json &card, const InsertControls &controls) {
  return Json{{"drt_path", text_form(member(card, "drt_path"))},
              {"clip_uid", text_form(member(card, "clip_uid"))},
              {"carrier_drb_path", path_to_text(controls.carrier_path)},
              {"track_index", controls.video_track_spin->value()}};
}

Json sound_params(const std::filesystem::path &file, const InsertControls &controls, const InsertTally &tally) {
  // The volume is sent as 0.0 for each sound, whatever its record says; the record itself goes to
  // prepare_sfx_audio_file, which supplies the file sent here.
  Json params{
      {"file_path", path_to_text(file)}, {"track_index", controls.audio_track_spin->value()}, {"volume_db", 0.0}};
  // The key is left out, not sent as null, while no frame is known, as for the first sound of a
  // run without cards.
  if (tally.shared_record_frame)
    params["record_frame"] = *tally.shared_record_frame;
  return params;
}

void report(const AssetWorkspace &workspace, const InsertTally &tally) {
  // Errors take precedence over the zero count, and a run with insertions and no errors shows no
  // box.
  if (!tally.errors.empty()) {
    show_plain_warning(workspace.window, QStringLiteral("部分字卡插入失敗"), joined_lines(tally.errors));
  } else if (saturating_add(tally.inserted_cards, tally.inserted_sound_effects) <= 0) {
    show_warning(workspace.window, QStringLiteral("插入字卡失敗"), QStringLiteral("Resolve 沒有回傳已插入的 Text+。"));
  }
}

} // namespace

void insert_into_timeline(const AssetWorkspace &workspace, const InsertControls &controls,
                          const std::vector<Json> &cards, const std::vector<Json> &sound_effects) {
  if (cards.empty() && sound_effects.empty()) {
    show_information(workspace.window, QStringLiteral("插入素材"), QStringLiteral("請先選取要插入的字卡或音效。"));
    return;
  }
  // Only cards need the carrier, so a selection of sounds alone goes ahead without it.
  if (!cards.empty() && !is_existing_file(controls.carrier_path)) {
    show_warning(workspace.window, QStringLiteral("插入字卡失敗"), QStringLiteral("免費版 EXE 缺少 Text+ carrier。"));
    return;
  }
  const BusyButton busy(controls.insert_button, workspace.ui_text(QStringLiteral("插入中...")));
  InsertTally tally;
  // The lambda captures by reference, which holds because insert_item runs it before the loop
  // moves on.
  for (const Json &card : cards)
    insert_item(tally, card, "未命名字卡", [&] {
      const Json result =
          workspace.backend.execute("insert_text_plus", card_params(card, controls), ASSET_COMMAND_TIMEOUT);
      take_result(result, tally.inserted_cards, tally);
    });
  for (const Json &sound : sound_effects)
    insert_item(tally, sound, "未命名音效", [&] {
      // Prepared inside the guarded call and ahead of the command: a file that cannot be prepared
      // costs this one sound, and no insert is sent for it.
      const std::filesystem::path file = prepare_sfx_audio_file(sound);
      // The parameters are built anew for each sound, so a frame first reported by one sound
      // already applies to the next.
      const Json result =
          workspace.backend.execute("insert_audio", sound_params(file, controls, tally), ASSET_COMMAND_TIMEOUT);
      take_result(result, tally.inserted_sound_effects, tally);
    });
  // Written even when each item failed, and ahead of the result box, so that the event does not
  // wait for the user.
  write_runtime_event("timeline_insert_finished", Json{{"requested_card_count", cards.size()},
                                                       {"inserted_card_count", tally.inserted_cards},
                                                       {"requested_sfx_count", sound_effects.size()},
                                                       {"inserted_sfx_count", tally.inserted_sound_effects},
                                                       {"video_track", controls.video_track_spin->value()},
                                                       {"audio_track", controls.audio_track_spin->value()},
                                                       {"errors", event_text_list(tally.errors)}});
  report(workspace, tally);
}

} // namespace nimbrel
