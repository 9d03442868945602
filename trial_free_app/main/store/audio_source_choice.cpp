/*
 * Chooses a record's sound file in two passes, first accepting only files inside the managed
 * folder, then existing files anywhere. Both passes share one helper that turns a field into an
 * existing path or nothing.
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
  if (!is_existing_file(candidate))
    return std::nullopt;
  return candidate;
}

} // namespace

std::optional<fs::path> resolve_trial_audio_source_path(const Json &asset) {
  const fs::path managed_folder = audio_source_dir();
  for (const char *key : {"managed_file_path", "file_path"})
    if (auto candidate = existing_file_named(asset, key); candidate && lies_under(*candidate, managed_folder))
      return candidate;
  // `file_path` gets a second chance here without the folder test, but only after
  // `original_file_path`. A `managed_file_path` outside the folder is not tried again.
  for (const char *key : {"original_file_path", "file_path"})
    if (auto candidate = existing_file_named(asset, key))
      return candidate;
  return std::nullopt;
}

} // namespace nimbrel
