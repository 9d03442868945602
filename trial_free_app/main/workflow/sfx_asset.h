#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "trial_free_app/common/json_text.h"

// The sound-effect record of the store's `sfx` list.
namespace nimbrel {

inline constexpr double DEFAULT_SFX_VOLUME_DB = -6.0;
inline constexpr double DEFAULT_MARK_FPS = 24.0;

// The id of a selected audio item whose media file is `media_file`: the text of a set
// `clip_uid`, else the version-5 UUID of the file's canonical path (links resolved),
// trimmed. Throws FileSystemError when the path cannot be resolved.
std::string sfx_asset_id(const Json &payload, const std::filesystem::path &media_file);

// Positions in the `sfx` list by id text; of several records with one id the last
// one. None for an absent list (nullptr) or a value that is no list.
std::map<std::string, size_t> sfx_positions_by_id(const Json *sfx_list);

// The record a payload makes of `stored` (null for a new record): a copy, with the
// payload's keys over the stored ones, then `id`, `asset_kind`, the kept volume, the
// payload's marks and frame rate, the media path in normal form and, when
// `managed_file` is an existing file, that file as `managed_file_path` and
// `file_path`. Throws when the payload's frame rate is no number or its marks cannot
// be read; the store is never touched.
Json refreshed_sfx_asset(const Json &stored, const Json &payload, const std::string &id, const std::string &media_text,
                         double kept_volume, const std::optional<std::filesystem::path> &managed_file);

// A record's `volume_db` as a number: -6.0 when absent; InvalidDataError when it is
// no number.
double stored_sfx_volume(const Json &record);

} // namespace nimbrel
