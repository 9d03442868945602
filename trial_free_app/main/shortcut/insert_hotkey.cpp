/*
 * Sets up and takes down the insert shortcut and turns its triggers into insertions. A timer polls
 * for the keys on Windows and macOS, and on Windows a native event filter is installed besides.
 * The polls end in _handle_insert_hotkey, which filters the trigger and then queues the host's
 * insertion. take_down leaves the event filter in place; remove_native_hotkey_filter takes it out.
 */
#include "trial_free_app/main/shortcut/insert_hotkey.h"

#include <stdexcept>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/interface_language.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/shortcut/shortcut_messages.h"
#include "trial_free_app/main/shortcut/windows_hotkey_event_filter.h"

namespace nimbrel {
namespace {

constexpr int POLL_INTERVAL_MS = 20;
constexpr double DEBOUNCE_SECONDS = 0.25;

} // namespace

InsertHotkey::InsertHotkey(InsertHotkeyHost &host, HotkeyServices services)
    : host_(host), services_(std::move(services)) {
  // Both checks come before the timer is made, so a refused construction leaves nothing behind in
  // the window.
  if (services_.platform == HotkeyPlatform::Windows && services_.user32 == nullptr)
    throw std::invalid_argument("the Windows shortcut needs the user32 binding");
  if (!services_.monotonic_seconds)
    throw std::invalid_argument("the shortcut needs a clock");
  _hotkey_poll_timer = new QTimer(host_.hotkey_window());
  _hotkey_poll_timer->setInterval(POLL_INTERVAL_MS);
  QObject::connect(_hotkey_poll_timer, &QTimer::timeout, _hotkey_poll_timer,
                   guarded_slot([this] { _poll_windows_hotkey_messages(); }));
  if (services_.platform == HotkeyPlatform::Windows) {
    // Without an application object there is no filter, yet the timer still starts and polling
    // goes on.
    if (QCoreApplication *application = QCoreApplication::instance()) {
      _native_hotkey_filter = std::make_unique<TrialWindowsHotkeyEventFilter>(*this);
      application->installNativeEventFilter(_native_hotkey_filter.get());
    }
    _hotkey_poll_timer->start();
  } else if (services_.platform == HotkeyPlatform::MacOS) {
    _hotkey_poll_timer->start();
  }
}

// Nothing that calls back into this object outlives it; the hotkey id is released
// even when the window never closed.
InsertHotkey::~InsertHotkey() {
  delete _hotkey_poll_timer.data();
  delete _insert_shortcut.data();
  // An exception leaving a destructor would end the program, so an error here is logged instead.
  guarded([this] { _unregister_windows_hotkey(); });
}

void InsertHotkey::take_down() {
  if (_hotkey_poll_timer)
    _hotkey_poll_timer->stop();
  _unregister_windows_hotkey();
  _clear_local_shortcut();
}

void InsertHotkey::remove_native_hotkey_filter() {
  if (services_.platform != HotkeyPlatform::Windows || !_native_hotkey_filter)
    return;
  // The application holds a plain pointer to the filter, so it is taken out before the object is
  // destroyed.
  if (QCoreApplication *application = QCoreApplication::instance())
    application->removeNativeEventFilter(_native_hotkey_filter.get());
  _native_hotkey_filter.reset();
}

void InsertHotkey::_handle_insert_hotkey(const QString &source) {
  const double now = services_.monotonic_seconds();
  // One key press can be noticed twice on Windows, by its message and by the key state poll. After
  // a trigger at 10.00 s one at 10.02 s is dropped, while one at 10.25 s passes because the
  // difference is no longer below the limit.
  if (_last_hotkey_trigger_at && now - *_last_hotkey_trigger_at < DEBOUNCE_SECONDS)
    return;
  // Noted before the checks below, so a trigger that they ignore also starts the debounce
  // interval.
  _last_hotkey_trigger_at = now;
  if (QApplication::activeModalWidget() != nullptr) {
    write_runtime_event("insert_shortcut_ignored", {{"reason", "modal_dialog_open"}});
    return;
  }
  // A host without a button does not block the insertion.
  if (const QWidget *button = host_.hotkey_insert_button(); button != nullptr && !button->isEnabled()) {
    write_runtime_event("insert_shortcut_ignored", {{"reason", "insert_already_running"}});
    return;
  }
  write_runtime_event("insert_shortcut_triggered",
                      {{"shortcut", text_form(member(host_.hotkey_store(), SHORTCUT_KEY_NAME))},
                       {"source", source.isEmpty() ? std::string("unknown") : source.toStdString()}});
  // The queued call holds the host rather than this object, so it does not depend on this object
  // still being there. It runs from the event loop after the current handler has returned, and is
  // dropped if the window is destroyed first.
  InsertHotkeyHost *host = &host_;
  QTimer::singleShot(0, host_.hotkey_window(), guarded_slot([host] { host->insert_selection_for_hotkey(); }));
}

QString InsertHotkey::stored_shortcut() const {
  return QString::fromStdString(text_form(member(host_.hotkey_store(), SHORTCUT_KEY_NAME)));
}

QString InsertHotkey::ui_text(const char *text) const {
  return translated_ui_text(QString::fromUtf8(text), host_.hotkey_ui_language());
}

} // namespace nimbrel
