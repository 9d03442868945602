#include "trial_free_app/main/shortcut/windows_hotkey_event_filter.h"

#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/core/user32_api.h"
#include "trial_free_app/main/shortcut/insert_hotkey.h"

namespace nimbrel {
namespace {

struct MessageFields {
  uint32_t number;
  uintptr_t w_param;
};

// The two fields read of the native MSG record.
MessageFields read_message(const void *message) {
#ifdef _WIN32
  const MSG &native = *static_cast<const MSG *>(message);
  return {native.message, native.wParam};
#else
  const WindowsMessage &native = *static_cast<const WindowsMessage *>(message);
  return {native.message, native.w_param};
#endif
}

} // namespace

TrialWindowsHotkeyEventFilter::TrialWindowsHotkeyEventFilter(InsertHotkey &window) : _window(window) {}

bool TrialWindowsHotkeyEventFilter::nativeEventFilter(const QByteArray &event_type, void *message, qintptr *result) {
  if (result != nullptr)
    *result = 0;
  if (_window.platform() != HotkeyPlatform::Windows)
    return false;
  if (event_type != "windows_generic_MSG" && event_type != "windows_dispatcher_MSG")
    return false;
  if (message == nullptr)
    return false;
  const MessageFields fields = read_message(message);
  if (fields.number != WM_HOTKEY || fields.w_param != static_cast<uintptr_t>(HOTKEY_ID_INSERT))
    return false;
  // No error may cross back into Qt's dispatcher: it is logged, and the message is
  // still the hotkey's.
  guarded([this] { _window._handle_windows_hotkey_message(); });
  return true;
}

} // namespace nimbrel
