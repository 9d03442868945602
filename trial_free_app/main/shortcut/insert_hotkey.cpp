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

// Why an insert must not start now: a modal dialog runs its own loop, or an insert or
// an import runs and is processing pending events; nullptr when it may start.
const char *busy_reason(const InsertHotkeyHost &host) {
  if (QApplication::activeModalWidget() != nullptr)
    return "modal_dialog_open";
  if (const QWidget *button = host.hotkey_insert_button(); button != nullptr && !button->isEnabled())
    return "insert_already_running";
  if (host.hotkey_import_running())
    return "import_running";
  return nullptr;
}

// Logs `insert_shortcut_ignored` when the window is busy; true then.
bool refused_while_busy(const InsertHotkeyHost &host) {
  const char *reason = busy_reason(host);
  if (reason != nullptr)
    write_runtime_event("insert_shortcut_ignored", {{"reason", reason}});
  return reason != nullptr;
}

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
  if (_last_hotkey_trigger_at && now - *_last_hotkey_trigger_at < DEBOUNCE_SECONDS)
    return;
  _last_hotkey_trigger_at = now;
  if (refused_while_busy(host_))
    return;
  write_runtime_event("insert_shortcut_triggered",
                      {{"shortcut", text_form(member(host_.hotkey_store(), SHORTCUT_KEY_NAME))},
                       {"source", source.isEmpty() ? std::string("unknown") : source.toStdString()}});
  InsertHotkeyHost *host = &host_;
  // The turn that runs it may be the event pass of an insert or an import that started
  // meanwhile, or a box's loop: the gates are asked again.
  QTimer::singleShot(0, host_.hotkey_window(), guarded_slot([host] {
                       if (!refused_while_busy(*host))
                         host->insert_selection_for_hotkey();
                     }));
}

void InsertHotkey::_handle_windows_hotkey_message() {
  if (_windows_hotkey_key_down)
    return;
  _windows_hotkey_key_down = true;
  _handle_insert_hotkey(QStringLiteral("windows_message"));
}

QString InsertHotkey::stored_shortcut() const {
  return QString::fromStdString(text_form(member(host_.hotkey_store(), SHORTCUT_KEY_NAME)));
}

QString InsertHotkey::ui_text(const char *text) const {
  return translated_ui_text(QString::fromUtf8(text), host_.hotkey_ui_language());
}

} // namespace nimbrel
