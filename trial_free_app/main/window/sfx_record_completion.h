#pragma once

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

struct AssetFolders;

// Completes one sound-effect record in place before its card is shown: points it at
// the managed copy of its audio (filling a blank `original_file_path` on the way),
// fills a missing mark range from the Media Pool data it carries, and renders a
// missing waveform picture. True when a change that must be saved was made; the
// `original_file_path` fill-in alone is not one. Errors of the media helpers
// propagate. `folders` are those of the whole rebuild.
bool complete_sfx_record(Json &record, const AssetFolders &folders);

} // namespace nimbrel
