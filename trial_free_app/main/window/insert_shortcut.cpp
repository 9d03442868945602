// The insert shortcut of the window: its methods are those of the window's
// InsertHotkey, which the window serves as host.
#include <QPushButton>
#include <QToolButton>

#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {

// `insert_hotkey` is dereferenced unchecked here and in the forwards below, so it must exist
// before the first call; apply_ui_language already makes one through _refresh_shortcut_tooltips.
void MainWindow::_poll_windows_hotkey_messages() { insert_hotkey->_poll_windows_hotkey_messages(); }

void MainWindow::_initialize_shortcut_binding() { insert_hotkey->_initialize_shortcut_binding(); }

void MainWindow::_refresh_shortcut_tooltips() { insert_hotkey->_refresh_shortcut_tooltips(); }

void MainWindow::show_shortcut_settings_dialog() { insert_hotkey->show_shortcut_settings_dialog(); }

void MainWindow::_handle_insert_hotkey(const QString &source) { insert_hotkey->_handle_insert_hotkey(source); }

ShortcutBindingResult MainWindow::_apply_shortcut_binding(const QString &shortcut_text) {
  return insert_hotkey->_apply_shortcut_binding(shortcut_text);
}

void MainWindow::_unregister_windows_hotkey() { insert_hotkey->_unregister_windows_hotkey(); }

void MainWindow::_clear_local_shortcut() { insert_hotkey->_clear_local_shortcut(); }

// Saves directly, not through `change_saver`, so a failed save propagates to the caller.
void MainWindow::save_hotkey_store() { save_local_store(store); }

QWidget *MainWindow::hotkey_settings_button() const { return shortcut_settings_button; }

QWidget *MainWindow::hotkey_insert_button() const { return insert_button; }

// Import state is read off the Add buttons: either one disabled means an import runs. isEnabled is
// also false while a parent is disabled, so disabling a whole section counts too.
bool MainWindow::hotkey_import_running() const {
  // A button that is not built yet is null and counts as idle.
  const auto busy = [](const QPushButton *button) { return button != nullptr && !button->isEnabled(); };
  return busy(add_card_button) || busy(add_sfx_button);
}

} // namespace nimbrel
