#pragma once

#include <filesystem>
#include <vector>

#include "trial_free_app/common/paths.h"

namespace nimbrel {

// The folders a grid rebuild consults for every record, worked out once per rebuild
// instead of once per record.
struct AssetFolders {
  std::filesystem::path baseline_previews;         // baseline_preview_root()
  CanonicalFolder audio_sources;                   // audio_source_dir(), canonical
  std::vector<CanonicalFolder> read_only_previews; // read_only_preview_folders(...), canonical
};

AssetFolders asset_folders();

} // namespace nimbrel
