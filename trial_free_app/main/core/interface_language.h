#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "trial_free_app/common/json_text.h"

// The two interface languages and the lookup of one text in the other.
namespace nimbrel {

// "en" when the value's text form, trimmed and lower-cased, starts with "en";
// "zh-TW" for anything else, empty values included.
std::string normalize_ui_language(const Json *value);
inline std::string normalize_ui_language(const Json &value) { return normalize_ui_language(&value); }

// The text in `language`: its English row for "en", else the zh-TW row whose
// English it is (the later row wins where two share one English text). A text
// without a row comes back unchanged.
QString translated_ui_text(const QString &text, std::string_view language);

} // namespace nimbrel
