#pragma once

#include <filesystem>
#include <optional>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {

// The file a sound-effect record plays, as the record spells it (trimmed, in
// lexical normal form): its `managed_file_path`, then its `file_path`, when that is
// an existing file inside the managed audio folder; else the first of
// `original_file_path` and `file_path` that is an existing file; else nullopt.
std::optional<std::filesystem::path> resolve_trial_audio_source_path(const Json &asset);
// The same with the managed audio folder made canonical by the caller.
std::optional<std::filesystem::path> resolve_trial_audio_source_path(const Json &asset,
                                                                     const CanonicalFolder &managed_folder);

} // namespace nimbrel
