#pragma once

#include <string>

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

// Sets the volume of the first sound-effect record of `asset_id`, saves the store
// and logs `sfx_volume_changed`; nothing when no record has that id. A failing save
// is left to the caller, with the new volume kept in memory.
void update_sfx_volume(Json &store, const std::string &asset_id, double volume_db);

} // namespace nimbrel
