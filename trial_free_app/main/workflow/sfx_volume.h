#pragma once

#include <functional>
#include <string>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {

// Sets the volume of the first sound-effect record of `asset_id`, saves the store
// with `save` and logs `sfx_volume_changed`; nothing when no record has that id. The
// new volume stays in memory whatever the save does; an error it throws is left to
// the caller.
void update_sfx_volume(Json &store, const std::string &asset_id, double volume_db,
                       const std::function<void(const Json &)> &save = save_local_store);

} // namespace nimbrel
