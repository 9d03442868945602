#include "trial_free_app/main/core/interface_language.h"

#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/interface_text_table.h"

namespace nimbrel {

std::string normalize_ui_language(const Json *value) {
  const std::string text = lower_ascii(trimmed(text_form(value)));
  return text.compare(0, 2, "en") == 0 ? UI_LANGUAGE_EN : UI_LANGUAGE_ZH_TW;
}

QString translated_ui_text(const QString &text, std::string_view language) {
  const std::string key = text.toStdString();
  if (normalize_ui_language(Json(std::string(language))) == UI_LANGUAGE_EN) {
    for (const auto &row : FREE_UI_ENGLISH)
      if (row.zh_tw == key)
        return QString::fromUtf8(row.english.data(), static_cast<qsizetype>(row.english.size()));
    return text;
  }
  for (auto row = FREE_UI_ENGLISH.rbegin(); row != FREE_UI_ENGLISH.rend(); ++row)
    if (row->english == key)
      return QString::fromUtf8(row->zh_tw.data(), static_cast<qsizetype>(row->zh_tw.size()));
  return text;
}

} // namespace nimbrel
