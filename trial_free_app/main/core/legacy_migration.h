#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"

// Earlier versions kept their data in a per-user folder; it is copied into the
// portable data folder until that folder holds a store file. The old folder is
// only read.
namespace nimbrel {

// A copy of `value` in which every text naming a place under `legacy_root` names
// the same place under `portable_root` ("waveforms" and "prepared_audio" moved into
// "preview_cache"). Keys and every other value stay as they are.
Json _rewrite_legacy_data_paths(const Json &value, const std::filesystem::path &legacy_root,
                                const std::filesystem::path &portable_root);
// The same for path texts spelt by `rules`.
Json _rewrite_legacy_data_paths(const Json &value, std::string_view legacy_root, std::string_view portable_root,
                                PathRules rules);

struct LegacyMigrationResult {
  bool migrated = false; // anything was copied or written
  // Links and special files in the legacy tree: left out, never followed or opened.
  std::vector<std::filesystem::path> skipped;
};

// Migrates legacy_local_data_dir() into local_data_dir() unless a data folder was
// chosen through the environment. Only regular files and folders are copied; throws
// the first error.
LegacyMigrationResult migrate_legacy_local_data();

// The same between two given folders, without the environment guard.
LegacyMigrationResult migrate_legacy_data(const std::filesystem::path &legacy_root,
                                          const std::filesystem::path &data_root);

// The skipped entries as the start's event names them: the first ten path texts, then
// how many more.
Json skipped_entries_field(const std::vector<std::filesystem::path> &skipped);

} // namespace nimbrel
