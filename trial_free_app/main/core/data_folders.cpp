#include "trial_free_app/main/core/data_folders.h"

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// First non-empty value among the variables, unchanged.
std::string first_set_variable(std::initializer_list<const char *> names) {
  // A variable that is set but empty counts as absent, so the search goes on to the next name.
  for (const char *name : names)
    if (const auto value = environment_value(name); value && !value->empty())
      return *value;
  return {};
}

} // namespace

fs::path resource_root() { return resource_folder(); }

fs::path baseline_preview_root() { return baseline_preview_root(running_layout()); }

fs::path baseline_preview_root(const RunningLayout &layout) {
  const fs::path shipped = layout.resource_folder() / "baseline_preview_cache";
  return is_existing_folder(shipped) ? shipped : layout.source_root() / "release_trial" / "preview_cache";
}

fs::path app_icon_path() {
  const char *name = IS_MACOS ? "Tessora_pro.icns" : "Tessora_pro.ico";
  const fs::path shipped = resource_root() / "assets" / "icons" / name;
  return is_existing_file(shipped) ? shipped : source_root() / "assets" / "icons" / name;
}

fs::path local_data_dir() {
  if (const std::string chosen = trimmed_environment_value("TESSORA_TRIAL_DATA_DIR"); !chosen.empty())
    return path_from_text(chosen);
  return local_data_dir(running_layout());
}

fs::path local_data_dir(const RunningLayout &layout) {
  if (const std::string chosen = trimmed_environment_value("TESSORA_TRIAL_DATA_DIR"); !chosen.empty())
    return path_from_text(chosen);
  if (IS_MACOS)
    return path_from_text(home_folder()) / "Library" / "Application Support" / "Tessora Free";
  if (layout.packaged)
    return layout.executable_folder;
  return layout.source_root() / "build_trial" / "ui_preview";
}

fs::path legacy_local_data_dir() {
  // Giving the same folder on macOS makes migrate_legacy_data() stop at its same-folder test.
  if (IS_MACOS)
    return local_data_dir();
  // With neither variable set the result is the relative path "./TessoraTrial", which depends on
  // the working directory.
  const std::string base = first_set_variable({"LOCALAPPDATA", "TEMP"});
  return path_from_text(base.empty() ? "." : base) / "TessoraTrial";
}

PortableDataFolders portable_data_folders(const fs::path &data_folder) {
  // The waveform and prepared audio caches sit inside preview_cache; the legacy migration relies
  // on this nesting when it moves them.
  const fs::path preview_cache = data_folder / "preview_cache";
  return {data_folder / "card_imports", data_folder / "audio_sources", preview_cache, preview_cache / "waveforms",
          preview_cache / "prepared_audio"};
}

fs::path local_store_path() { return local_data_dir() / LOCAL_STORE_FILE_NAME; }
fs::path card_import_dir() { return portable_data_folders(local_data_dir()).card_imports; }
fs::path audio_source_dir() { return portable_data_folders(local_data_dir()).audio_sources; }
fs::path preview_cache_dir() { return portable_data_folders(local_data_dir()).preview_cache; }
fs::path waveform_cache_dir() { return portable_data_folders(local_data_dir()).waveforms; }
fs::path prepared_audio_cache_dir() { return portable_data_folders(local_data_dir()).prepared_audio; }
fs::path thumbnail_cache_dir() { return preview_cache_dir() / "thumbnails"; }

void ensure_portable_data_layout() {
  const PortableDataFolders folders = portable_data_folders(local_data_dir());
  // preview_cache comes before the two folders inside it.
  for (const fs::path *folder : {&folders.card_imports, &folders.audio_sources, &folders.preview_cache,
                                 &folders.waveforms, &folders.prepared_audio})
    create_folders(*folder);
}

} // namespace nimbrel
