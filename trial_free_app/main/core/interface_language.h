#pragma once

// (Not "ui_language.h": the build's automatic uic step takes any included "ui_*.h"
// for the output of a Qt Designer form and fails without one.)

#include <string>

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

// One of the two interface languages for any stored or passed value: "en" when the
// value's text form, trimmed and lower-cased, begins with "en", else "zh-TW".
std::string normalize_ui_language(const Json *value);
inline std::string normalize_ui_language(const Json &value) { return normalize_ui_language(&value); }

} // namespace nimbrel
