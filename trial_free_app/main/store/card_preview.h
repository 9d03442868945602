#pragma once

#include <filesystem>
#include <vector>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"

// The image files the grids show for an asset.
namespace nimbrel {

// The record's `preview_path` (with `waveform`, its `waveform_preview_path`) when a
// file is there; else the file of the same name in the shipped preview folder (its
// "waveforms" sub-folder with `waveform`), whether or not it exists.
std::filesystem::path remap_preview_path(const Json &asset, bool waveform = false);
// The same with the shipped preview folder worked out by the caller.
std::filesystem::path remap_preview_path(const Json &asset, bool waveform,
                                         const std::filesystem::path &baseline_folder);

// For a card whose `style_only` is set: "<still stem>_readable_v1.png" beside the
// still, cut down to the part that differs from the background, made again when the
// still is newer. Otherwise, when nothing needs cutting, and after any failure
// (recorded as `card_preview_crop_failed`), `source_path` itself. Stills under the
// program's resource and shipped preview folders are shown as they are: nothing is
// written there.
std::filesystem::path readable_card_preview_path(const Json &card, const std::filesystem::path &source_path);

// The folders whose stills are shown as they are: the shipped preview folder, and the
// resource folder unless the data folder lies in it (a packaged program keeps its
// data beside the executable, which is also its resource folder).
std::vector<std::filesystem::path> read_only_preview_folders(const std::filesystem::path &resource_folder,
                                                             const std::filesystem::path &data_folder,
                                                             const std::filesystem::path &baseline_folder);

// The same, with the folders that are never written given by the caller.
std::filesystem::path readable_card_preview_path(const Json &card, const std::filesystem::path &source_path,
                                                 const std::vector<CanonicalFolder> &read_only_folders);

} // namespace nimbrel
