/*
 * Reduces a language value to a supported code: " EN-us " gives "en", while "fr" or empty text
 * gives "zh-TW".
 */
#include "trial_free_app/main/core/interface_language.h"

#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/constants.h"

namespace nimbrel {

std::string normalize_ui_language(const Json *value) {
  const std::string code = lower_ascii(trimmed(text_form(value)));
  return code.compare(0, 2, "en") == 0 ? UI_LANGUAGE_EN : UI_LANGUAGE_ZH_TW;
}

} // namespace nimbrel
