/*
 * Works out a grid rebuild's folders from a single reading of the running layout, so that the
 * data, shipped preview and resource folders agree with each other, and makes the audio and
 * read-only ones canonical.
 */
#include "trial_free_app/main/store/asset_folders.h"

#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/card_preview.h"

namespace nimbrel {
namespace fs = std::filesystem;

AssetFolders asset_folders() {
  const RunningLayout layout = running_layout();
  const fs::path data_folder = local_data_dir(layout);
  const fs::path baseline = baseline_preview_root(layout);
  std::vector<CanonicalFolder> read_only;
  for (const fs::path &folder : read_only_preview_folders(layout.resource_folder(), data_folder, baseline))
    read_only.emplace_back(folder);
  return {baseline, CanonicalFolder(portable_data_folders(data_folder).audio_sources), std::move(read_only)};
}

} // namespace nimbrel
