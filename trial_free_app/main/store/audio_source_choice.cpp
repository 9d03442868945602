/*
 * Picks a record's sound file in two passes: first only files inside the managed folder count,
 * then any existing file. `file_path` is in both, so a managed file named there wins over an
 * existing `original_file_path`.
 */
#include "trial_free_app/main/store/audio_source_choice.h"

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> existing_file_named(const Json &asset, const char *key) {
  const std::string text(trimmed(text_form(member(asset, key))));
  if (text.empty())
    return std::nullopt;
  fs::path candidate = lexically_normal_path(text);
  // A path without an existing file counts like an absent key, and the search moves on.
  if (!is_existing_file(candidate))
    return std::nullopt;
  return candidate;
}

} // namespace

// Works out the managed folder at each call; the other overload spares that over many records.
std::optional<fs::path> resolve_trial_audio_source_path(const Json &asset) {
  return resolve_trial_audio_source_path(asset, CanonicalFolder(audio_source_dir()));
}

std::optional<fs::path> resolve_trial_audio_source_path(const Json &asset, const CanonicalFolder &managed_folder) {
  for (const char *key : {"managed_file_path", "file_path"})
    if (auto candidate = existing_file_named(asset, key); candidate && managed_folder.holds(*candidate))
      return candidate;
  for (const char *key : {"original_file_path", "file_path"})
    if (auto candidate = existing_file_named(asset, key))
      return candidate;
  return std::nullopt;
}

} // namespace nimbrel
