#include "trial_free_app/main/core/legacy_migration.h"

#include <system_error>
#include <vector>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/tree_copy.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

constexpr const char *STORE_FILE_NAMES[] = {LOCAL_STORE_FILE_NAME, "trial_assets.last_good.json"};
constexpr size_t LISTED_SKIPPED_ENTRIES = 10;

// The text is joined by the rules' own separator: a data folder spelt "D:\data" gives
// "D:\data/preview_cache/waveforms" as a path here, which Windows rules read as one.
std::string rewritten_path_text(const std::string &text, std::string_view legacy_root, std::string_view portable_root,
                                PathRules rules) {
  // No result means the text does not lie under the legacy root, so ordinary strings pass through
  // untouched. An empty list means the text is the root itself and becomes the portable root.
  auto parts = relative_components(text, legacy_root, rules);
  if (!parts)
    return text;
  const PortableDataFolders folders = portable_data_folders(path_from_text(portable_root));
  std::string base(portable_root);
  if (!parts->empty()) {
    // With roots "/old" and "/new", "/old/waveforms/a.json" gives the parts "waveforms" and
    // "a.json"; the first is replaced by the base "/new/preview_cache/waveforms", which yields
    // "/new/preview_cache/waveforms/a.json". "/old/card_imports/b" keeps its parts and becomes
    // "/new/card_imports/b".
    const std::string first = lower_ascii(parts->front());
    if (first == "waveforms" || first == "prepared_audio") {
      base = path_to_text(first == "waveforms" ? folders.waveforms : folders.prepared_audio);
      parts->erase(parts->begin());
    }
  }
  return joined_path_text(base, *parts, rules);
}

// The same folder, by its text or on disk under another spelling.
bool same_folder(const fs::path &a, const fs::path &b) {
  // With an error code, equivalent() returns false instead of throwing when the paths cannot be
  // compared, for example because neither exists.
  std::error_code error;
  return same_path_text(a, b) || fs::equivalent(a, b, error);
}

// What stands at a legacy name, without following a link there.
fs::file_status entry_status(const fs::path &path) {
  std::error_code error;
  return fs::symlink_status(path, error);
}

// A link or a special file at a legacy name is left out and named.
bool is_skipped_entry(const fs::file_status &status) {
  return fs::exists(status) && !fs::is_directory(status) && !fs::is_regular_file(status);
}

void copy_legacy_folders(const fs::path &legacy_root, const fs::path &data_root, LegacyMigrationResult &result) {
  const PortableDataFolders folders = portable_data_folders(data_root);
  const std::pair<fs::path, fs::path> pairs[] = {{legacy_root / "card_imports", folders.card_imports},
                                                 {legacy_root / "audio_sources", folders.audio_sources},
                                                 {legacy_root / "waveforms", folders.waveforms},
                                                 {legacy_root / "prepared_audio", folders.prepared_audio}};
  for (const auto &[source, target] : pairs) {
    const fs::file_status status = entry_status(source);
    if (is_skipped_entry(status))
      result.skipped.push_back(source);
    if (!fs::is_directory(status))
      continue;
    for (fs::path &skipped : copy_folder_tree(source, target))
      result.skipped.push_back(std::move(skipped));
    result.migrated = true;
  }
}

void migrate_store_files(const fs::path &legacy_root, const fs::path &data_root, LegacyMigrationResult &result) {
  for (const char *name : STORE_FILE_NAMES) {
    const fs::path source = legacy_root / name;
    const fs::file_status status = entry_status(source);
    if (is_skipped_entry(status))
      result.skipped.push_back(source);
    if (!fs::is_regular_file(status))
      continue;
    const Json rewritten = _rewrite_legacy_data_paths(read_json_file(source), legacy_root, data_root);
    write_file_atomically(data_root / name, json_pretty(rewritten));
    result.migrated = true;
  }
}

} // namespace

Json _rewrite_legacy_data_paths(const Json &value, const fs::path &legacy_root, const fs::path &portable_root) {
  return _rewrite_legacy_data_paths(value, path_to_text(legacy_root), path_to_text(portable_root), NATIVE_PATH_RULES);
}

// Walks the JSON recursively and builds a new value, so the input stays unchanged. Only string
// values are candidates for rewriting; numbers, booleans and null are returned as they are.
Json _rewrite_legacy_data_paths(const Json &value, std::string_view legacy_root, std::string_view portable_root,
                                PathRules rules) {
  if (value.is_object()) {
    Json result = Json::object();
    for (const auto &[key, member] : value.items())
      result[key] = _rewrite_legacy_data_paths(member, legacy_root, portable_root, rules);
    return result;
  }
  if (value.is_array()) {
    Json result = Json::array();
    for (const auto &element : value)
      result.push_back(_rewrite_legacy_data_paths(element, legacy_root, portable_root, rules));
    return result;
  }
  if (value.is_string())
    return rewritten_path_text(value.get<std::string>(), legacy_root, portable_root, rules);
  return value;
}

LegacyMigrationResult migrate_legacy_data(const fs::path &legacy_root, const fs::path &data_root) {
  LegacyMigrationResult result;
  if (same_folder(data_root, legacy_root) || is_existing_file(data_root / LOCAL_STORE_FILE_NAME) ||
      !is_existing_folder(legacy_root))
    return result;
  copy_legacy_folders(legacy_root, data_root, result);
  migrate_store_files(legacy_root, data_root, result);
  return result;
}

LegacyMigrationResult migrate_legacy_local_data() {
  if (!trimmed_environment_value("TESSORA_TRIAL_DATA_DIR").empty())
    return {};
  return migrate_legacy_data(legacy_local_data_dir(), local_data_dir());
}

Json skipped_entries_field(const std::vector<fs::path> &skipped) {
  Json texts = Json::array();
  for (size_t i = 0; i < skipped.size() && i < LISTED_SKIPPED_ENTRIES; ++i)
    texts.push_back(event_text(path_to_text(skipped[i])));
  if (skipped.size() > LISTED_SKIPPED_ENTRIES)
    texts.push_back("... and " + std::to_string(skipped.size() - LISTED_SKIPPED_ENTRIES) + " more");
  return texts;
}

} // namespace nimbrel
