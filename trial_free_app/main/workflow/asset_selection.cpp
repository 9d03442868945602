/*
 * Turns a grid's selection into a set of ids and picks the store records that carry them.
 */
#include "trial_free_app/main/workflow/asset_selection.h"

#include <QListWidget>

#include "trial_free_app/common/values.h"

namespace nimbrel {

std::string asset_id_text(const Json &record) { return text_form(member(record, "id")); }

std::set<std::string> selected_ids(const QListWidget &list) {
  std::set<std::string> ids;
  for (const QListWidgetItem *item : list.selectedItems())
    ids.insert(item->data(Qt::UserRole).toString().toStdString());
  return ids;
}

std::vector<Json> selected_assets(const Json &store, const char *list_key, const std::set<std::string> &ids) {
  std::vector<Json> chosen;
  const Json *records = member(store, list_key);
  // A missing list, or a value that is no array, gives an empty result and no error.
  if (records == nullptr || !records->is_array())
    return chosen;
  // An id without a record is passed over silently.
  for (const Json &record : *records)
    if (ids.count(asset_id_text(record)) != 0)
      chosen.push_back(record);
  return chosen;
}

} // namespace nimbrel
