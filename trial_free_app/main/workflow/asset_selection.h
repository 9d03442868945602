#pragma once

#include <set>
#include <string>
#include <vector>

#include "trial_free_app/common/json_text.h"

class QListWidget;

// Grid items and store records meet through the id text of their record.
namespace nimbrel {

// The text of a record's `id`; "" when absent or empty.
std::string asset_id_text(const Json &record);

// The id texts of the selected items of a grid (their UserRole data).
std::set<std::string> selected_ids(const QListWidget &list);

// Copies of the records of store[`list_key`] whose id text is selected, in store
// order. Copies, so that nothing points into the store while a command, a box or a
// rebuild runs.
std::vector<Json> selected_assets(const Json &store, const char *list_key, const std::set<std::string> &ids);

} // namespace nimbrel
