#include "trial_free_app/main/shortcut/insert_hotkey.h"

#include <exception>

#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/coregraphics_api.h"
#include "trial_free_app/main/core/user32_api.h"

// A native call that fails throws; the poll treats that as described at each call.
namespace nimbrel {
namespace {

constexpr uint16_t KEY_DOWN_BIT = 0x8000;

} // namespace

void InsertHotkey::_poll_windows_hotkey_messages() {
  if (services_.platform == HotkeyPlatform::MacOS) {
    _poll_macos_hotkey();
    return;
  }
  if (services_.platform != HotkeyPlatform::Windows || !_windows_hotkey_registered)
    return;
  // Every queued hotkey message leaves the queue here; other messages stay.
  for (;;) {
    WindowsMessage message{};
    bool taken = false;
    try {
      taken = services_.user32->PeekMessageW(&message, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE);
    } catch (const std::exception &) {
      break;
    }
    if (!taken)
      break;
    if (message.w_param == static_cast<uintptr_t>(HOTKEY_ID_INSERT))
      _handle_windows_hotkey_message();
  }
  _poll_windows_hotkey_key_state();
}

bool InsertHotkey::_is_virtual_key_pressed(int32_t virtual_key) {
  if (services_.platform != HotkeyPlatform::Windows)
    return false;
  try {
    return (static_cast<uint16_t>(services_.user32->GetAsyncKeyState(virtual_key)) & KEY_DOWN_BIT) != 0;
  } catch (const std::exception &) {
    return false;
  }
}

// Control, Alt and Shift are the side-independent keys; the right Windows key is
// asked only while the left one is up.
uint32_t InsertHotkey::_current_pressed_modifier_mask() {
  uint32_t mask = 0;
  if (_is_virtual_key_pressed(VK_CONTROL))
    mask |= MOD_CONTROL;
  if (_is_virtual_key_pressed(VK_MENU))
    mask |= MOD_ALT;
  if (_is_virtual_key_pressed(VK_SHIFT))
    mask |= MOD_SHIFT;
  if (_is_virtual_key_pressed(VK_LWIN) || _is_virtual_key_pressed(VK_RWIN))
    mask |= MOD_WIN;
  return mask;
}

bool InsertHotkey::_is_windows_hotkey_pressed() {
  const uint32_t mask = _current_pressed_modifier_mask();
  for (const HotkeyBinding &variant : _windows_hotkey_variants) {
    if (variant.modifiers == mask && _is_virtual_key_pressed(static_cast<int32_t>(variant.key)))
      return true;
  }
  return false;
}

// Fires on the tick at which the chord goes down, and again only after it was seen up;
// a hotkey message taken while the chord was up counts as that tick.
void InsertHotkey::_poll_windows_hotkey_key_state() {
  const bool pressed = _is_windows_hotkey_pressed();
  if (pressed == _windows_hotkey_key_down)
    return;
  _windows_hotkey_key_down = pressed;
  if (pressed)
    _handle_insert_hotkey(QStringLiteral("physical_key_poll"));
}

void InsertHotkey::_poll_macos_hotkey() {
  if (services_.coregraphics == nullptr || !_mac_hotkey_binding)
    return;
  const HotkeyBinding required = *_mac_hotkey_binding;
  uint64_t flags = 0;
  bool key_down = false;
  try {
    flags = services_.coregraphics->CGEventSourceFlagsState(MAC_EVENT_SOURCE_COMBINED_SESSION) & MAC_RELEVANT_MODIFIERS;
    key_down = services_.coregraphics->CGEventSourceKeyState(MAC_EVENT_SOURCE_COMBINED_SESSION,
                                                             static_cast<uint16_t>(required.key));
  } catch (const std::exception &) {
    return;
  }
  const bool pressed = key_down && flags == required.modifiers;
  if (pressed == _mac_hotkey_key_down)
    return;
  _mac_hotkey_key_down = pressed;
  if (pressed)
    _handle_insert_hotkey(QStringLiteral("macos_global_poll"));
}

} // namespace nimbrel
