#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QShortcut>
#include <QString>
#include <QTimer>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/shortcut/hotkey_services.h"
#include "trial_free_app/main/shortcut/shortcut_text.h"

class QWidget;

namespace nimbrel {

class TrialWindowsHotkeyEventFilter;

// What the insert shortcut needs of the window that owns it.
class InsertHotkeyHost {
public:
  virtual ~InsertHotkeyHost() = default;
  // Parent of the in-application shortcut, the poll timer and the dialogs; context of
  // the deferred insert.
  virtual QWidget *hotkey_window() = 0;
  // The in-memory store; its key "shortcut_insert_timeline" holds the shortcut.
  virtual Json &hotkey_store() = 0;
  // Saves the whole store; throws when it cannot.
  virtual void save_hotkey_store() = 0;
  virtual std::string hotkey_ui_language() const = 0;
  // The two bottom-bar buttons whose tooltips name the shortcut; nullptr while they
  // do not exist. A disabled Insert button means an insert is running.
  virtual QWidget *hotkey_settings_button() const = 0;
  virtual QWidget *hotkey_insert_button() const = 0;
  // Whether an import runs; the shortcut inserts nothing meanwhile.
  virtual bool hotkey_import_running() const = 0;
  // Inserts the selection; run from the event loop, never inside a trigger.
  virtual void insert_selection_for_hotkey() = 0;
};

// The outcome of binding a shortcut: a zh-TW message when it failed, "" when ok.
struct ShortcutBindingResult {
  bool ok = true;
  QString message;
};

// The insert shortcut of one window: binding it on the running platform (a
// registered hotkey on Windows, a key-state poll on macOS, an in-application
// shortcut elsewhere), the 20 ms poll, the debounced and gated trigger, and changing
// it through the settings dialog.
class InsertHotkey {
public:
  // Creates the poll timer (started on Windows and macOS) and, on Windows with an
  // application, installs the native hotkey filter.
  InsertHotkey(InsertHotkeyHost &host, HotkeyServices services);
  ~InsertHotkey();
  InsertHotkey(const InsertHotkey &) = delete;
  InsertHotkey &operator=(const InsertHotkey &) = delete;

  // Binding.
  ShortcutBindingResult _apply_shortcut_binding(const QString &shortcut_text);
  void _unregister_windows_hotkey();
  void _clear_local_shortcut();
  // Once, on the first turn of the event loop: binds the stored shortcut (the default
  // when none is stored), names it in the tooltips and logs the outcome.
  void _initialize_shortcut_binding();
  void _refresh_shortcut_tooltips();

  // The 20 ms tick and its parts.
  void _poll_windows_hotkey_messages();
  void _poll_macos_hotkey();
  void _poll_windows_hotkey_key_state();
  bool _is_windows_hotkey_pressed();
  uint32_t _current_pressed_modifier_mask();
  bool _is_virtual_key_pressed(int32_t virtual_key);

  // Every trigger ends here: drops a press within 0.25 s of the last one that got
  // past this test, refuses while a modal dialog is open or an insert or an import
  // runs, else schedules the insert. The scheduled insert asks the same again when it
  // runs and is dropped, logged, when the window became busy meanwhile.
  void _handle_insert_hotkey(const QString &source = QStringLiteral("unknown"));
  // A WM_HOTKEY of the insert id, from the native filter or the drain. The press marks
  // the chord down, and while it is down (until the key-state poll sees it up) no
  // further report of it is taken: one physical press inserts once.
  void _handle_windows_hotkey_message();

  // Runs the settings dialog; binds and saves a changed shortcut, and goes back to
  // the previous one with a warning when binding or saving fails.
  void show_shortcut_settings_dialog();

  // At close: stops the timer, releases the hotkey and removes the in-application
  // shortcut; then, separately, the native filter.
  void take_down();
  void remove_native_hotkey_filter();

  HotkeyPlatform platform() const { return services_.platform; }
  const char *backend() const { return hotkey_backend_name(services_.platform); }
  QTimer *hotkey_poll_timer() const { return _hotkey_poll_timer; }
  QShortcut *insert_shortcut() const { return _insert_shortcut; }
  TrialWindowsHotkeyEventFilter *native_hotkey_filter() const { return _native_hotkey_filter.get(); }
  bool windows_hotkey_registered() const { return _windows_hotkey_registered; }
  const std::vector<HotkeyBinding> &windows_hotkey_variants() const { return _windows_hotkey_variants; }
  const std::optional<HotkeyBinding> &mac_hotkey_binding() const { return _mac_hotkey_binding; }

private:
  QString stored_shortcut() const;
  QString ui_text(const char *text) const;
  ShortcutBindingResult bind_macos(const QString &normalized);
  ShortcutBindingResult bind_windows(const QString &normalized);
  void bind_in_application(const QString &normalized);

  InsertHotkeyHost &host_;
  HotkeyServices services_;

  QPointer<QShortcut> _insert_shortcut;
  bool _windows_hotkey_registered = false;
  std::vector<HotkeyBinding> _windows_hotkey_variants;
  bool _windows_hotkey_key_down = false;
  std::optional<HotkeyBinding> _mac_hotkey_binding;
  bool _mac_hotkey_key_down = false;
  std::unique_ptr<TrialWindowsHotkeyEventFilter> _native_hotkey_filter;
  // No value until a press has passed the debounce, so the first press always does,
  // whatever the clock's origin.
  std::optional<double> _last_hotkey_trigger_at;
  QPointer<QTimer> _hotkey_poll_timer;
};

} // namespace nimbrel
