#pragma once

#include <filesystem>

#include "trial_free_app/common/running_mode.h"

// Where the program finds what it ships and keeps what it makes. Every function
// works its path out afresh from the environment and the way the program runs.
namespace nimbrel {

inline constexpr char LOCAL_STORE_FILE_NAME[] = "trial_assets.json";

// The sub-folders of a data folder, in the order they are made.
struct PortableDataFolders {
  std::filesystem::path card_imports;
  std::filesystem::path audio_sources;
  std::filesystem::path preview_cache;
  std::filesystem::path waveforms;
  std::filesystem::path prepared_audio;
};
PortableDataFolders portable_data_folders(const std::filesystem::path &data_folder);

std::filesystem::path resource_root();
std::filesystem::path baseline_preview_root();
std::filesystem::path app_icon_path();
std::filesystem::path local_data_dir();
// The same two for a layout examined once by the caller.
std::filesystem::path baseline_preview_root(const RunningLayout &layout);
std::filesystem::path local_data_dir(const RunningLayout &layout);
std::filesystem::path legacy_local_data_dir();
std::filesystem::path local_store_path();
std::filesystem::path card_import_dir();
std::filesystem::path audio_source_dir();
std::filesystem::path preview_cache_dir();
std::filesystem::path waveform_cache_dir();
std::filesystem::path prepared_audio_cache_dir();
// The grids' small copies of the pictures they show; made when the first one is kept.
std::filesystem::path thumbnail_cache_dir();

// Creates the five data sub-folders in order; throws FileSystemError on the first
// that cannot be made.
void ensure_portable_data_layout();

} // namespace nimbrel
