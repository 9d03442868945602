#include "trial_free_app/main/workflow/asset_removal.h"

#include <cstdint>

#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/workflow/asset_selection.h"

namespace nimbrel {
namespace {

struct RemovalTexts {
  const char *list_key;
  const char *event;
  QString title;
  QString hint;
};

// Replaces store[`list_key`] by its records that are not selected, saves, rebuilds
// and logs the event; gives how many records went.
int64_t remove_records(const AssetWorkspace &workspace, const RemovalTexts &texts,
                       const std::set<std::string> &selected) {
  const Json *records = member(workspace.store, texts.list_key);
  const Json snapshot = records != nullptr && records->is_array() ? *records : Json::array();
  Json kept = Json::array();
  for (const Json &record : snapshot)
    if (selected.count(asset_id_text(record)) == 0)
      kept.push_back(record);
  const auto removed = static_cast<int64_t>(snapshot.size()) - static_cast<int64_t>(kept.size());
  workspace.store[texts.list_key] = std::move(kept);
  workspace.save_change(workspace.store);
  workspace.rebuild_grids();
  write_runtime_event(texts.event, Json{{"removed_count", removed}});
  return removed;
}

bool hint_when_empty(const AssetWorkspace &workspace, const RemovalTexts &texts,
                     const std::set<std::string> &selected) {
  if (!selected.empty())
    return false;
  show_information(workspace.window, texts.title, texts.hint);
  return true;
}

} // namespace

void remove_selected_cards(const AssetWorkspace &workspace, const std::set<std::string> &selected) {
  const RemovalTexts texts{"cards", "text_plus_removed", QStringLiteral("移除字卡"),
                           QStringLiteral("請先選取要移除的字卡。")};
  if (hint_when_empty(workspace, texts, selected))
    return;
  // Zero here means that ids were selected but none belongs to a record in the store's list.
  if (remove_records(workspace, texts, selected) <= 0)
    show_information(workspace.window, QStringLiteral("測試素材"),
                     QStringLiteral("暫時內建的測試字卡不能從面板移除。"));
}

void remove_selected_sfx(const AssetWorkspace &workspace, const std::set<std::string> &selected) {
  const RemovalTexts texts{"sfx", "sfx_removed", QStringLiteral("移除音效"), QStringLiteral("請先選取要移除的音效。")};
  if (!hint_when_empty(workspace, texts, selected))
    remove_records(workspace, texts, selected);
}

} // namespace nimbrel
