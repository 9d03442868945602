#pragma once

#include <filesystem>
#include <optional>

#include "trial_free_app/main/store/ffmpeg_runner.h"

namespace nimbrel {

// The 320 x 96 waveform PNG of a sound file in the waveform cache, named by the
// token of the file's managed copy; made by ffmpeg once and reused after. nullopt,
// quietly, for a missing file, a missing ffmpeg or a failed run; a folder that cannot
// be made throws FileSystemError.
std::optional<std::filesystem::path>
render_sfx_waveform_preview(const std::filesystem::path &file_path,
                            double timeout_seconds = WAVEFORM_FFMPEG_TIMEOUT_SECONDS);

} // namespace nimbrel
