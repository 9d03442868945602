/*
 * Turns a sound-effect record into a file path ready for insertion. The source is resolved first,
 * then the plan decides whether that source can be returned untouched. Otherwise the plan supplies
 * both the cache file name and the ffmpeg arguments, and ffmpeg runs only when the cache has no
 * usable result. Failures found here become RuntimeErrors with a fixed text and, where known, a
 * detail.
 */
#include "trial_free_app/main/store/prepared_audio.h"

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/audio_source_choice.h"
#include "trial_free_app/main/store/ffmpeg_error_detail.h"
#include "trial_free_app/main/store/ffmpeg_output.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/store/media_file_checks.h"
#include "trial_free_app/main/store/prepared_audio_plan.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// The record's own spelling of the file it names, for the message.
std::string named_file(const Json &asset) {
  // The first key with non-blank text wins, so the original path is preferred over the managed
  // one.
  for (const char *key : {"original_file_path", "file_path", "managed_file_path"})
    if (const std::string text(trimmed(text_form(member(asset, key)))); !text.empty())
      return text;
  return {};
}

std::string processing_error_text(const std::optional<FfmpegRun> &run) {
  const std::string detail = run ? ffmpeg_error_detail(run->standard_error) : std::string();
  return detail.empty() ? AUDIO_PROCESSING_ERROR_TEXT : AUDIO_PROCESSING_ERROR_TEXT + ("\n" + detail);
}

} // namespace

fs::path prepare_sfx_audio_file(const Json &asset, double timeout_seconds) {
  const auto source = resolve_trial_audio_source_path(asset);
  if (!source)
    throw RuntimeError(MISSING_SOURCE_ERROR_TEXT + named_file(asset));
  const PreparedAudioPlan plan = prepared_audio_plan(asset);
  // Tested before ffmpeg is looked up, so an unchanged sound can be inserted even without the
  // tool.
  if (plan_keeps_source(plan))
    return *source;
  const auto ffmpeg = bundled_ffmpeg_path();
  if (!ffmpeg)
    throw RuntimeError(MISSING_FFMPEG_ERROR_TEXT);
  const fs::path input = local_audio_source_path(*source).value_or(*source);
  const fs::path folder = prepared_audio_cache_dir();
  create_folders(folder);
  // The token comes from the source, not from `input`, which may be a different path to read from.
  const fs::path output = folder / path_from_text(prepared_audio_file_name(audio_cache_token(*source), plan));
  if (wav_holds_audio(output))
    return output;
  const auto command = prepared_audio_command(path_to_text(*ffmpeg), ffmpeg_path_argument(input), plan);
  // The new file has to pass the same test as a cached one, so a header-only result is not
  // accepted.
  const FfmpegOutput result = run_ffmpeg_into(command, output, timeout_seconds, wav_holds_audio);
  if (!result.written)
    throw RuntimeError(processing_error_text(result.run));
  return output;
}

} // namespace nimbrel
