/*
 * Changes the shortcut in two steps, binding first and saving second, so a chord the system
 * refuses never reaches the store. When either step fails, the previous chord is bound again and a
 * warning is shown. The tooltips and the log entry follow only after both steps have succeeded.
 */
#include "trial_free_app/main/shortcut/insert_hotkey.h"

#include <exception>

#include <QPointer>
#include <QWidget>

#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/shortcut/shortcut_messages.h"
#include "trial_free_app/main/shortcut/shortcut_settings_dialog.h"

namespace nimbrel {
namespace {

// The dialog's answer: nullopt when it was not accepted, or when the window went
// away while it ran.
std::optional<QString> ask_for_shortcut(const QString &previous, QWidget *window) {
  // exec() runs its own event loop, in which the window, and the dialog as its child, can be
  // destroyed. The QPointers then turn null.
  QPointer<QWidget> window_alive(window);
  QPointer<ShortcutSettingsDialog> dialog = new ShortcutSettingsDialog(previous, window);
  const int result = dialog->exec();
  if (!dialog || !window_alive)
    return std::nullopt;
  const QString next = dialog->shortcut();
  // The window would otherwise keep each closed dialog as a child until it is destroyed itself.
  delete dialog.data();
  if (result != QDialog::Accepted)
    return std::nullopt;
  return next;
}

} // namespace

void InsertHotkey::show_shortcut_settings_dialog() {
  const QString previous = normalize_hotkey_sequence_text(stored_shortcut());
  QWidget *window = host_.hotkey_window();
  const std::optional<QString> next = ask_for_shortcut(previous, window);
  // Both texts are normalized, so comparing them is enough. An accepted "" is a real answer that
  // removes the shortcut.
  if (!next || *next == previous)
    return;

  const ShortcutBindingResult binding = _apply_shortcut_binding(*next);
  if (!binding.ok) {
    // The failed attempt has already released the old chord, so it must be bound again. The store
    // still holds the old text.
    _apply_shortcut_binding(previous);
    show_warning(window, QString::fromUtf8(SHORTCUT_REGISTRATION_FAILED_TITLE), binding.message);
    return;
  }

  Json &store = host_.hotkey_store();
  store[SHORTCUT_KEY_NAME] = next->toStdString();
  try {
    host_.save_hotkey_store();
  } catch (const std::exception &error) {
    store[SHORTCUT_KEY_NAME] = previous.toStdString();
    _apply_shortcut_binding(previous);
    // The error names paths: shown as they are, never read as markup.
    show_warning(window, QString::fromUtf8(SHORTCUT_SAVE_FAILED_TITLE), QString::fromUtf8(error.what()),
                 {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
    return;
  }
  _refresh_shortcut_tooltips();
  write_runtime_event(
      "insert_shortcut_saved",
      {{"previous_shortcut", previous.toStdString()}, {"shortcut", next->toStdString()}, {"backend", backend()}});
}

} // namespace nimbrel
