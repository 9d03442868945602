#pragma once

#include <filesystem>

#include "trial_free_app/common/json_text.h"

// The asset store: one JSON document in "trial_assets.json" of the data folder,
// with a verified byte-for-byte copy in "trial_assets.last_good.json".
namespace nimbrel {

inline constexpr char STORE_FORMAT_ERROR_TEXT[] = "免費版素材資料格式不正確。";
inline constexpr char STORE_TEMP_CHECK_ERROR_TEXT[] = "免費版素材資料暫存檔驗證失敗。";
inline constexpr char STORE_LOAD_ERROR_TEXT[] = "免費版素材資料讀取失敗，為避免覆蓋既有資料，本次不會自動重建。";

// A new store holding the defaults.
Json default_store();

// The store read from `path` by the reading rules. FileSystemError when the file
// cannot be read; InvalidDataError when it is not UTF-8 JSON shaped as a store.
Json validated_store_from_path(const std::filesystem::path &path);

// The store of the run: the main file or, failing that, its last-good copy. A main
// file that cannot be read, holds no store, or does not fit in memory or under the
// size limit of the reading rules is an unreadable one. When the copy is used, the
// unreadable main file is first kept aside as "<main>.broken-<yyyyMMdd_HHmmss>" (its
// bytes copied; a file too large to read linked or moved there, never copied; what is
// no regular file moved), then the copy's bytes replace it in one rename. Only when
// nothing stands under the main file's name is a readable copy loaded to restore it,
// or else the defaults. The store's temporary files that a killed run left are removed
// first (the data folder's lock keeps other runs away). RuntimeError
// (STORE_LOAD_ERROR_TEXT) when the main file and the copy both cannot be read: its
// nested cause is the copy's failure, whose own nested cause is the main file's.
Json load_local_store();

// Writes the whole document and refreshes the last-good copy, each through a
// verified temporary file and one rename. Never writes over a main file that does
// not read as a store, nor a library that the reading rules would refuse as too large
// (RuntimeError naming the size it would have). Throws on any failure.
void save_local_store(const Json &store);

// "trial_assets.last_good.json" beside "trial_assets.json".
std::filesystem::path last_good_store_path(const std::filesystem::path &main_file);

} // namespace nimbrel
