// The insert shortcut of the window. Binding, polling and the settings dialog do
// nothing yet; the tooltips already name the stored shortcut, and closing takes
// down whatever a binding would have set up.
#include <QAbstractNativeEventFilter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/window/native_hotkey_filter.h"

namespace nimbrel {

std::unique_ptr<QAbstractNativeEventFilter> make_native_hotkey_filter(MainWindow &) { return nullptr; }

void MainWindow::_poll_windows_hotkey_messages() {}

void MainWindow::_initialize_shortcut_binding() { _refresh_shortcut_tooltips(); }

void MainWindow::_refresh_shortcut_tooltips() {
  const QString shortcut =
      QString::fromStdString(std::string(trimmed(text_form(member(store, "shortcut_insert_timeline")))));
  const bool english = ui_language == UI_LANGUAGE_EN;
  const QString suffix = QString("\n") + (english ? "Shortcut" : "快捷鍵") + "：" +
                         (shortcut.isEmpty() ? QString(english ? "Not set" : "未設定") : shortcut);
  shortcut_settings_button->setToolTip(_ui_text("設定插入時間線快捷鍵") + suffix);
  insert_button->setToolTip(_ui_text("插入目前選取的字卡與音效") + suffix);
}

void MainWindow::show_shortcut_settings_dialog() {}

void MainWindow::_handle_insert_hotkey(const std::string &) {}

void MainWindow::_unregister_windows_hotkey() {
  if (!IS_WINDOWS)
    return;
  _windows_hotkey_registered = false;
  _windows_hotkey_variants.clear();
  _windows_hotkey_key_down = false;
}

void MainWindow::_clear_local_shortcut() {
  if (_insert_shortcut == nullptr)
    return;
  _insert_shortcut->setEnabled(false);
  _insert_shortcut->deleteLater();
  _insert_shortcut = nullptr;
}

} // namespace nimbrel
