/*
 * Turns a selected audio payload into the record kept in the store's `sfx` list. The id comes
 * first, because looking it up in the position map decides whether an older record is refreshed.
 * That record's volume is then read and handed back in as the kept volume. The results are new
 * values, and placing them in the store is left to the caller.
 */
#include "trial_free_app/main/workflow/sfx_asset.h"

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/store/mark_range.h"
#include "trial_free_app/main/workflow/asset_selection.h"
#include "trial_free_app/main/workflow/asset_uuid.h"
#include "trial_free_app/main/workflow/backend_result_values.h"

namespace nimbrel {
namespace {

double payload_mark_fps(const Json &payload) {
  const Json *fps = member(payload, "fps");
  if (!is_set(fps))
    return DEFAULT_MARK_FPS;
  if (const auto number = read_number(fps))
    return *number;
  throw InvalidDataError("音效的每秒影格數不是數字：" + quoted_value(*fps));
}

} // namespace

std::string sfx_asset_id(const Json &payload, const std::filesystem::path &media_file) {
  if (const Json *clip_uid = member(payload, "clip_uid"); is_set(clip_uid))
    return text_form(clip_uid);
  return url_uuid5_hex(trimmed(path_to_text(canonical_path(media_file))));
}

std::map<std::string, size_t> sfx_positions_by_id(const Json *sfx_list) {
  // Assignment lets a later duplicate win: ids a, b, a give a at 2 and b at 1.
  std::map<std::string, size_t> positions;
  if (sfx_list != nullptr && sfx_list->is_array())
    for (size_t i = 0; i < sfx_list->size(); ++i)
      positions[asset_id_text((*sfx_list)[i])] = i;
  return positions;
}

double stored_sfx_volume(const Json &record) {
  const Json *volume = member(record, "volume_db");
  if (volume == nullptr)
    return DEFAULT_SFX_VOLUME_DB;
  if (const auto number = read_number(volume))
    return *number;
  throw InvalidDataError("音效音量不是數字：" + quoted_value(*volume));
}

Json refreshed_sfx_asset(const Json &stored, const Json &payload, const std::string &id, const std::string &media_text,
                         double kept_volume, const std::optional<std::filesystem::path> &managed_file) {
  Json record = stored.is_object() ? stored : Json{{"id", id}, {"volume_db", DEFAULT_SFX_VOLUME_DB}};
  for (const auto &[key, value] : payload.items())
    record[key] = value;
  // Set after the payload loop so that payload keys cannot override them: a stored volume of -3.0
  // stays -3.0 even if the payload says 0.0.
  record["id"] = id;
  record["asset_kind"] = "sfx";
  record["volume_db"] = kept_volume;
  const std::optional<Json> marks = audio_mark_range_from_payload(payload);
  // Written even without marks, so a refresh replaces an old range with null instead of leaving it
  // behind.
  record["mark_range"] = marks ? *marks : Json();
  record["mark_fps"] = payload_mark_fps(payload);
  record["original_file_path"] = lexical_normal_text(media_text);
  // Without a managed file, `file_path` stays as merged above, and a refreshed record keeps the
  // `managed_file_path` it had unless the payload brings one.
  if (managed_file && is_existing_file(*managed_file)) {
    record["managed_file_path"] = path_to_text(*managed_file);
    record["file_path"] = path_to_text(*managed_file);
  }
  return record;
}

} // namespace nimbrel
