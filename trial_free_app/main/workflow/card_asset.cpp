/*
 * Builds title-card records and batch folder names, each marked by a fresh random UUID.
 */
#include "trial_free_app/main/workflow/card_asset.h"

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/workflow/asset_uuid.h"

namespace nimbrel {

Json make_card_asset(const Json &payload) {
  Json card = payload;
  card["id"] = random_uuid_hex();
  card["preview_path"] = lexical_normal_text(text_form(member(payload, "still_path")));
  return card;
}

std::string card_batch_folder_name(const QDateTime &local_time) {
  // The random tail keeps the folders of two imports started within the same second apart.
  return local_time.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString() + "_" + random_uuid_hex().substr(0, 8);
}

} // namespace nimbrel
