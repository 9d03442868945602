/*
 * Puts the one insert shortcut in place and takes it down again: a system registration on Windows,
 * a stored chord with a poll timer on macOS, a QShortcut elsewhere. _apply_shortcut_binding
 * normalizes the text, clears the state of all three ways and then sets up the one for the
 * platform. The bind_ functions count on that clearing and do none of it themselves. A refused
 * chord comes back as a result with a message, which the start-up path writes to the event log.
 */
#include "trial_free_app/main/shortcut/insert_hotkey.h"

#include <QKeySequence>
#include <QWidget>

#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/core/user32_api.h"
#include "trial_free_app/main/shortcut/mac_hotkey_keys.h"
#include "trial_free_app/main/shortcut/shortcut_messages.h"
#include "trial_free_app/main/shortcut/windows_hotkey_keys.h"

namespace nimbrel {

// The old chord is taken down before the new one is tried, so the two are never live
// together; a failed binding leaves nothing bound.
ShortcutBindingResult InsertHotkey::_apply_shortcut_binding(const QString &shortcut_text) {
  const QString normalized = normalize_hotkey_sequence_text(shortcut_text);
  _unregister_windows_hotkey();
  _clear_local_shortcut();
  _mac_hotkey_binding.reset();
  _mac_hotkey_key_down = false;
  // An empty text means no shortcut. The earlier one is already gone by now, and the result is the
  // same as for a successful binding.
  if (normalized.isEmpty())
    return {};
  switch (services_.platform) {
  case HotkeyPlatform::MacOS: return bind_macos(normalized);
  case HotkeyPlatform::Windows: return bind_windows(normalized);
  case HotkeyPlatform::Other: break;
  }
  bind_in_application(normalized);
  return {};
}

ShortcutBindingResult InsertHotkey::bind_macos(const QString &normalized) {
  const std::optional<HotkeyBinding> binding = parse_mac_hotkey(normalized);
  if (!binding)
    return {false, QString::fromUtf8(MAC_UNSUPPORTED_KEY_MESSAGE)};
  if (services_.coregraphics == nullptr)
    return {false, QString::fromUtf8(MAC_COMPONENT_MISSING_MESSAGE)};
  // Nothing is registered with the system here: the chord is only stored, and the timer is kept
  // running to poll for it. The isActive test matters because start() on a running timer would
  // begin its interval again.
  _mac_hotkey_binding = binding;
  _mac_hotkey_key_down = false;
  if (!_hotkey_poll_timer->isActive())
    _hotkey_poll_timer->start();
  return {};
}

ShortcutBindingResult InsertHotkey::bind_windows(const QString &normalized) {
  const std::optional<HotkeyBinding> parsed = parse_windows_hotkey(normalized);
  if (!parsed)
    return {false, QString::fromUtf8(WINDOWS_UNSUPPORTED_KEY_MESSAGE)};
  // A null window: the hotkey message goes to this thread's own queue.
  services_.user32->set_last_error(0);
  // MOD_NOREPEAT goes into this call alone, so that a held chord sends one message; the variants
  // below are expanded from the modifiers without it.
  const bool registered = services_.user32->RegisterHotKey(
      nullptr, HOTKEY_ID_INSERT, static_cast<uint32_t>(parsed->modifiers) | MOD_NOREPEAT, parsed->key);
  if (registered) {
    // Set only after a success, since this flag decides whether _unregister_windows_hotkey calls
    // UnregisterHotKey.
    _windows_hotkey_registered = true;
    _windows_hotkey_variants = expand_windows_hotkey_variants(parsed->modifiers, parsed->key);
    return {};
  }
  // The last error was set to 0 before the call, so a nonzero code comes from this refusal and not
  // from an earlier call. With 1409 the message carries "1409" between prefix and suffix; with 0
  // the text without a code is used.
  const uint32_t error = services_.user32->last_error();
  if (error == 0)
    return {false, QString::fromUtf8(WINDOWS_REFUSED_MESSAGE)};
  return {false, QString::fromUtf8(WINDOWS_REFUSED_CODE_PREFIX) + QString::number(error) +
                     QString::fromUtf8(WINDOWS_REFUSED_CODE_SUFFIX)};
}

void InsertHotkey::bind_in_application(const QString &normalized) {
  auto *shortcut = new QShortcut(QKeySequence(normalized), host_.hotkey_window());
  // Fires while any window of the application is active, not just the one that owns the shortcut.
  shortcut->setContext(Qt::ApplicationShortcut);
  // A held chord is one press: the keyboard's repeats do not fire it again.
  shortcut->setAutoRepeat(false);
  QObject::connect(shortcut, &QShortcut::activated, shortcut,
                   guarded_slot([this] { _handle_insert_hotkey(QStringLiteral("qt_application")); }));
  _insert_shortcut = shortcut;
}

// Must run on the thread that registered the hotkey, because a registration with a null window
// belongs to its thread. The flags are reset even when the call throws a standard exception.
void InsertHotkey::_unregister_windows_hotkey() {
  if (services_.platform != HotkeyPlatform::Windows)
    return;
  if (_windows_hotkey_registered) {
    try {
      services_.user32->UnregisterHotKey(nullptr, HOTKEY_ID_INSERT);
    } catch (const std::exception &) {
      // The id is given up either way.
    }
  }
  _windows_hotkey_registered = false;
  _windows_hotkey_variants.clear();
  _windows_hotkey_key_down = false;
}

void InsertHotkey::_clear_local_shortcut() {
  if (!_insert_shortcut)
    return;
  // deleteLater leaves the object alive until the event loop runs again, so it is disabled first;
  // otherwise the old chord could still fire or clash with a new QShortcut on the same keys.
  _insert_shortcut->setEnabled(false);
  _insert_shortcut->deleteLater();
  _insert_shortcut = nullptr;
}

void InsertHotkey::_initialize_shortcut_binding() {
  const Json *stored = member(host_.hotkey_store(), SHORTCUT_KEY_NAME);
  const QString shortcut = normalize_hotkey_sequence_text(is_set(stored) ? QString::fromStdString(text_form(stored))
                                                                         : QString::fromUtf8(DEFAULT_INSERT_SHORTCUT));
  // The normalized text is written back before the binding is tried, so the store holds this chord
  // whether or not it could be bound.
  host_.hotkey_store()[SHORTCUT_KEY_NAME] = shortcut.toStdString();
  const ShortcutBindingResult result = _apply_shortcut_binding(shortcut);
  _refresh_shortcut_tooltips();
  write_runtime_event("insert_shortcut_initialized", {{"shortcut", shortcut.toStdString()},
                                                      {"registered", result.ok},
                                                      {"message", result.message.toStdString()},
                                                      {"backend", backend()}});
}

void InsertHotkey::_refresh_shortcut_tooltips() {
  const QString shortcut = normalize_hotkey_sequence_text(stored_shortcut());
  const bool english = host_.hotkey_ui_language() == UI_LANGUAGE_EN;
  const QString label = english ? QStringLiteral("Shortcut") : QString::fromUtf8("快捷鍵");
  const QString placeholder = english ? QStringLiteral("Not set") : QString::fromUtf8("未設定");
  // Becomes the tooltip's second line, such as "Shortcut：Ctrl+Alt+1"; the full-width colon is used
  // in both languages.
  const QString suffix = "\n" + label + QString::fromUtf8("：") + (shortcut.isEmpty() ? placeholder : shortcut);
  // The buttons are left alone until the bottom bar exists.
  if (QWidget *button = host_.hotkey_settings_button())
    button->setToolTip(ui_text("設定插入時間線快捷鍵") + suffix);
  if (QWidget *button = host_.hotkey_insert_button())
    button->setToolTip(ui_text("插入目前選取的字卡與音效") + suffix);
}

} // namespace nimbrel
