/*
 * Gives a sound file a waveform picture by resolving its local source and the bundled ffmpeg,
 * building a file name from the source's token, and running ffmpeg only when no file of that name
 * exists yet.
 */
#include "trial_free_app/main/store/waveform_preview.h"

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/ffmpeg_output.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/store/media_file_checks.h"

namespace nimbrel {
namespace fs = std::filesystem;

std::optional<fs::path> render_sfx_waveform_preview(const fs::path &file_path, double timeout_seconds) {
  const auto source = local_audio_source_path(file_path);
  const auto ffmpeg = bundled_ffmpeg_path();
  if (!source || !ffmpeg)
    return std::nullopt;
  const fs::path folder = waveform_cache_dir();
  create_folders(folder);
  // The picture size is part of the name, so a new size in the filter below has to be changed here
  // too, or pictures of the old size would go on being returned.
  const fs::path picture = folder / path_from_text(audio_cache_token(*source) + "_320x96.png");
  if (is_existing_file(picture))
    return picture;
  // The filter draws the first audio stream only. Its square-root scale lifts quiet sounds: a
  // quarter of full amplitude is drawn at half the height.
  std::vector<std::string> command = {path_to_text(*ffmpeg),
                                      "-v",
                                      "error",
                                      "-y",
                                      "-i",
                                      ffmpeg_path_argument(*source),
                                      "-filter_complex",
                                      "[0:a:0]showwavespic=s=320x96:colors=0x7FE2A7:scale=sqrt[v]",
                                      "-map",
                                      "[v]",
                                      "-f",
                                      "image2",
                                      "-vcodec",
                                      "png",
                                      "-frames:v",
                                      "1",
                                      "-update", // the output is one literal file name, never a frame pattern
                                      "1"};
  // Only the written flag is read, so the reason for a failed run does not reach the caller.
  if (!run_ffmpeg_into(std::move(command), picture, timeout_seconds, is_png_file).written)
    return std::nullopt;
  return picture;
}

} // namespace nimbrel
