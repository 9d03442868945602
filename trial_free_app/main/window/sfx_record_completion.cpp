/*
 * Brings one sound-effect record up to date in three steps, each of which edits it in place and
 * reports whether it did. The managed copy comes first, because the waveform is rendered from the
 * `file_path` that step may have rewritten. A step that finds its value present, or gets none to
 * fill in, returns false, and the later steps still run.
 */
#include "trial_free_app/main/window/sfx_record_completion.h"

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/store/asset_folders.h"
#include "trial_free_app/main/store/audio_source_choice.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/store/mark_range.h"
#include "trial_free_app/main/store/waveform_preview.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

std::string text_of(const Json &record, const char *key) { return text_form(member(record, key)); }

// A file inside the managed audio folder is its own managed copy; any other file
// gets one there (or keeps its own path when the copy cannot be made).
std::optional<fs::path> managed_file_for(const fs::path &source, const CanonicalFolder &managed_folder) {
  if (managed_folder.holds(source))
    return source;
  return local_audio_source_path(source);
}

bool point_at_managed_copy(Json &record, const fs::path &source, const CanonicalFolder &managed_folder) {
  const std::optional<fs::path> managed = managed_file_for(source, managed_folder);
  if (!managed || !is_existing_file(*managed))
    return false;
  // Must come before `file_path` is overwritten below, or the path the record had until now would
  // be lost. Without a `file_path`, the resolved source is noted instead.
  if (trimmed(text_of(record, "original_file_path")).empty())
    record["original_file_path"] =
        is_set(member(record, "file_path")) ? text_of(record, "file_path") : path_to_text(source);
  const std::string managed_text = path_to_text(*managed);
  // A record that already names this copy keeps its `file_path` as it stands.
  if (text_of(record, "managed_file_path") == managed_text)
    return false;
  record["managed_file_path"] = managed_text;
  record["file_path"] = managed_text;
  return true;
}

bool fill_mark_range(Json &record) {
  const Json *current = member(record, "mark_range");
  // Any object counts as filled, even an empty one; a null or a value of another type is replaced
  // once a range is found.
  if (current != nullptr && current->is_object())
    return false;
  std::optional<Json> range = audio_mark_range_from_payload(record);
  if (!range)
    return false;
  record["mark_range"] = std::move(*range);
  return true;
}

bool fill_waveform(Json &record) {
  // The file is looked for on disk, so a picture that was deleted is rendered again.
  if (is_existing_file(path_from_text(text_of(record, "waveform_preview_path"))))
    return false;
  const std::optional<fs::path> picture = render_sfx_waveform_preview(path_from_text(text_of(record, "file_path")));
  if (!picture)
    return false;
  record["waveform_preview_path"] = path_to_text(*picture);
  return true;
}

} // namespace

bool complete_sfx_record(Json &record, const AssetFolders &folders) {
  bool changed = false;
  if (const std::optional<fs::path> source = resolve_trial_audio_source_path(record, folders.audio_sources))
    changed = point_at_managed_copy(record, *source, folders.audio_sources);
  // The call stands left of ||, so it runs even when `changed` is already true.
  changed = fill_mark_range(record) || changed;
  changed = fill_waveform(record) || changed;
  return changed;
}

} // namespace nimbrel
