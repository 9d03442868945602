/*
 * Has the backend export the selected Text+ items into a batch folder and appends the usable cards
 * to the store's `cards`. Filtering is finished before the store is touched, so an export without
 * a usable card changes neither store nor grids. Nothing is matched against older records: each
 * card gets a new id, so importing the same item twice adds two cards. An exception from the run
 * ends in the entry function, which logs and shows it.
 */
#include "trial_free_app/main/workflow/text_plus_import.h"

#include <string>
#include <vector>

#include <QDateTime>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/backend_result_values.h"
#include "trial_free_app/main/workflow/busy_button.h"
#include "trial_free_app/main/workflow/card_asset.h"
#include "trial_free_app/main/workflow/workflow_report.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

namespace nimbrel {
namespace {

// The records of the exported cards whose DRT file and still both exist.
std::vector<Json> exported_cards(const Json &result) {
  // One absent file is enough to leave a card out: of three cards, one of them without its still,
  // two records remain.
  std::vector<Json> cards;
  for (const Json &payload : result_objects(result, "cards"))
    if (existing_file_of(payload, "drt_path") && existing_file_of(payload, "still_path"))
      cards.push_back(make_card_asset(payload));
  return cards;
}

void tell_user(QWidget *window, size_t imported, const std::vector<std::string> &errors) {
  // Judged by the cards kept, not by those the backend sent, so an export whose files are all
  // absent counts as a failure.
  if (imported == 0)
    show_plain_warning(window, QStringLiteral("加入字卡失敗"),
                       errors.empty() ? QStringLiteral("請先在 Media Pool 選取單純 Text+。") : joined_lines(errors));
  else if (!errors.empty())
    show_plain_warning(window, QStringLiteral("部分字卡未加入"),
                       QStringLiteral("已加入 %1 個 Text+，另有部分項目失敗：\n\n").arg(imported) +
                           joined_lines(errors));
}

void run_import(const AssetWorkspace &workspace, const std::filesystem::path &batch_dir,
                const std::filesystem::path &carrier_path) {
  const Json result = workspace.backend.execute(
      "export_selected_cards",
      Json{{"output_dir", path_to_text(batch_dir)}, {"carrier_drb_path", path_to_text(carrier_path)}},
      ASSET_COMMAND_TIMEOUT);
  const std::vector<Json> imported = exported_cards(result);
  if (!imported.empty()) {
    // On a first import the lookup creates the key as null, which push_back then turns into an
    // array.
    Json &cards = workspace.store["cards"];
    for (const Json &card : imported)
      cards.push_back(card);
    save_local_store(workspace.store);
    workspace.rebuild_grids();
  }
  const std::vector<std::string> errors = result_error_texts(result);
  // Logged before the box opens, so the event does not wait for the user to close it.
  write_runtime_event("text_plus_import_finished", Json{{"imported_count", imported.size()},
                                                        {"selected_count", result_count(result, "selected_count")},
                                                        {"errors", event_text_list(errors)},
                                                        {"store_path", event_text(path_to_text(local_store_path()))}});
  tell_user(workspace.window, imported.size(), errors);
}

} // namespace

void import_selected_text_plus(const AssetWorkspace &workspace, QPushButton *add_button,
                               const std::filesystem::path &carrier_path) {
  const BusyButton busy(add_button, workspace.ui_text(QStringLiteral("加入中...")));
  // Chosen before the command runs, because the backend receives the folder as `output_dir`.
  const std::filesystem::path batch_dir = card_import_dir() / card_batch_folder_name(QDateTime::currentDateTime());
  try {
    run_import(workspace, batch_dir, carrier_path);
  } catch (...) {
    report_import_failure(workspace.window, "text_plus_import_failed", QStringLiteral("加入字卡失敗"));
  }
}

} // namespace nimbrel
