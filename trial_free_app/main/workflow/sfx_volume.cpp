#include "trial_free_app/main/workflow/sfx_volume.h"

#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/workflow/asset_selection.h"

namespace nimbrel {

void update_sfx_volume(Json &store, const std::string &asset_id, double volume_db,
                       const std::function<void(const Json &)> &save) {
  const Json *records = member(store, "sfx");
  if (records == nullptr || !records->is_array())
    return;
  for (size_t i = 0; i < records->size(); ++i) {
    if (asset_id_text((*records)[i]) != asset_id)
      continue;
    store["sfx"][i]["volume_db"] = volume_db;
    save(store);
    write_runtime_event("sfx_volume_changed", Json{{"asset_id", event_text(asset_id)}, {"volume_db", volume_db}});
    return;
  }
}

} // namespace nimbrel
