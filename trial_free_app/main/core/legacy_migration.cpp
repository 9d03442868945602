/*
 * Copies a former data folder into the current one, then rewrites the store files so that the
 * paths inside them point at the copies. The folders go first, because a store file in the target
 * stops later migrations: an error while copying therefore leaves the next call free to try again.
 * The folder mapping used for copying and the one used for rewriting paths must agree, or the
 * stored paths would miss the copied files.
 */
#include "trial_free_app/main/core/legacy_migration.h"

#include <system_error>
#include <vector>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/tree_copy.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// The first name is also the marker that migrate_legacy_data() tests to see whether the target is
// already in use.
constexpr const char *STORE_FILE_NAMES[] = {LOCAL_STORE_FILE_NAME, "trial_assets.last_good.json"};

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

bool copy_legacy_folders(const fs::path &legacy_root, const fs::path &data_root) {
  const PortableDataFolders folders = portable_data_folders(data_root);
  // The last two pairs move a top-level legacy folder under preview_cache, the same move that
  // rewritten_path_text() makes in the stored paths.
  const std::pair<fs::path, fs::path> pairs[] = {{legacy_root / "card_imports", folders.card_imports},
                                                 {legacy_root / "audio_sources", folders.audio_sources},
                                                 {legacy_root / "waveforms", folders.waveforms},
                                                 {legacy_root / "prepared_audio", folders.prepared_audio}};
  bool copied = false;
  for (const auto &[source, target] : pairs) {
    if (!is_existing_folder(source))
      continue;
    copy_folder_tree(source, target, data_root);
    // An existing source folder counts as copied even when it is empty.
    copied = true;
  }
  return copied;
}

bool migrate_store_files(const fs::path &legacy_root, const fs::path &data_root) {
  bool written = false;
  for (const char *name : STORE_FILE_NAMES) {
    const fs::path source = legacy_root / name;
    if (!is_existing_file(source))
      continue;
    // A store file that cannot be read throws before its target is written.
    const Json rewritten = _rewrite_legacy_data_paths(read_json_file(source), legacy_root, data_root);
    write_file_atomically(data_root / name, json_pretty(rewritten));
    written = true;
  }
  return written;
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

bool migrate_legacy_data(const fs::path &legacy_root, const fs::path &data_root) {
  // The same-folder test keeps a folder from being copied onto itself, and the store file test
  // keeps newer data from being overwritten by old.
  if (same_folder(data_root, legacy_root) || is_existing_file(data_root / LOCAL_STORE_FILE_NAME) ||
      !is_existing_folder(legacy_root))
    return false;
  // Both steps run before their results are combined; calling them inside the || would skip the
  // store files whenever a folder had been copied.
  const bool copied = copy_legacy_folders(legacy_root, data_root);
  const bool written = migrate_store_files(legacy_root, data_root);
  return copied || written;
}

bool migrate_legacy_local_data() {
  if (!trimmed_environment_value("TESSORA_TRIAL_DATA_DIR").empty())
    return false;
  return migrate_legacy_data(legacy_local_data_dir(), local_data_dir());
}

} // namespace nimbrel
