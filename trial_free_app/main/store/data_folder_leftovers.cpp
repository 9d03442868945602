#include "trial_free_app/main/store/data_folder_leftovers.h"

#include "trial_free_app/common/leftover_files.h"
#include "trial_free_app/common/temporary_names.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/ffmpeg_output.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// `<target>.<token>.tmp`, the temporary file of an atomic write or copy. The
// migration copies the earlier versions' trees into card_imports, audio_sources,
// waveforms and prepared_audio under their own names, so there any target counts.
bool is_atomic_write_leftover(const std::string &name) { return temporary_target_name(name).has_value(); }

// ffmpeg's output `<cache name>.<token>.tmp<extension>`.
bool is_ffmpeg_leftover(const std::string &name, std::string_view extension) {
  const auto output = ffmpeg_output_name_of_temporary(name, extension);
  return output && is_cache_file_name(*output);
}

bool is_waveform_leftover(const std::string &name) {
  return is_atomic_write_leftover(name) || is_ffmpeg_leftover(name, ".png");
}

bool is_prepared_audio_leftover(const std::string &name) {
  return is_atomic_write_leftover(name) || is_ffmpeg_leftover(name, ".wav");
}

// `<name>.png.<token>.tmp`.
bool is_thumbnail_leftover(const std::string &name) {
  const auto target = temporary_target_name(name);
  return target && target->size() > 4 && ends_with(*target, ".png");
}

} // namespace

void remove_data_folder_leftovers() noexcept {
  try {
    // The data folder is the user's choice, a link of theirs included; a folder in it
    // that is a link, or lies in one, is someone else's and is not swept.
    const fs::path data_folder = local_data_dir();
    const PortableDataFolders folders = portable_data_folders(data_folder);
    remove_leftover_files(folders.card_imports, is_atomic_write_leftover, {}, FolderDepth::tree, data_folder);
    remove_leftover_files(folders.audio_sources, is_atomic_write_leftover, {}, FolderDepth::tree, data_folder);
    remove_leftover_files(folders.waveforms, is_waveform_leftover, {}, FolderDepth::tree, data_folder);
    remove_leftover_files(folders.prepared_audio, is_prepared_audio_leftover, {}, FolderDepth::tree, data_folder);
    remove_leftover_files(thumbnail_cache_dir(), is_thumbnail_leftover, {}, FolderDepth::flat, data_folder);
  } catch (...) {
    // Best effort: what stays is removed at a later start.
  }
}

} // namespace nimbrel
