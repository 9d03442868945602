#pragma once

#include <QString>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"

// What a sound-effect card shows of its record.
namespace nimbrel {

// The file-name stem of the record's `name` ("未命名音效" when it is empty): its
// last path component (separators "/" and, under Windows rules, "\"; trailing
// separators and a drive prefix left out) without its last suffix.
QString sfx_raw_name(const Json &asset, PathRules rules = NATIVE_PATH_RULES);

// The name shortened to at most 11 code points: longer names keep their first 8
// and end in "...". A surrogate pair is never cut.
QString sfx_display_name(const QString &raw_name);

// The record's `volume_db` as a number; -6.0 when it is missing or not a number.
double sfx_card_volume(const Json &asset);

} // namespace nimbrel
