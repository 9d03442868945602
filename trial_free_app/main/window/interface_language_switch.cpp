// The window's interface language: one text, the switch, and the pass over every text.
#include <QLabel>
#include <QPushButton>

#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/interface_language.h"
#include "trial_free_app/main/core/widget_localization.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/window_title_bar.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {

QString MainWindow::_ui_text(const QString &text) const { return translated_ui_text(text, ui_language); }

void MainWindow::toggle_ui_language() {
  ui_language = ui_language == UI_LANGUAGE_ZH_TW ? UI_LANGUAGE_EN : UI_LANGUAGE_ZH_TW;
  apply_ui_language(true);
}

void MainWindow::apply_ui_language(bool persist) {
  ui_language = normalize_ui_language(Json(ui_language));
  store["ui_language"] = ui_language;
  setWindowTitle("Nimbrel Free");
  if (title_bar != nullptr) {
    const bool english = ui_language == UI_LANGUAGE_EN;
    title_bar->title_label->setText("Nimbrel Free");
    // The button names the language a press switches to, in that language.
    title_bar->language_button->setText(english ? "中" : "EN");
    title_bar->language_button->setToolTip(english ? "切換為繁體中文" : "Switch to English");
  }
  localize_widget_tree(this, ui_language);
  _refresh_shortcut_tooltips();
  if (persist)
    save_local_store(store);
}

} // namespace nimbrel
