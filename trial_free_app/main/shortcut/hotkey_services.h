#pragma once

#include <functional>

// What the insert shortcut is given of the platform: which platform it runs on, its
// native bindings and the clock of the debounce. Tests pass fakes for all of them.
namespace nimbrel {

class CoreGraphicsApi;
class User32Api;

enum class HotkeyPlatform { Windows, MacOS, Other };

struct HotkeyServices {
  HotkeyPlatform platform = HotkeyPlatform::Other;
  // Required on Windows.
  User32Api *user32 = nullptr;
  // nullptr: the macOS system-wide shortcut is unavailable.
  CoreGraphicsApi *coregraphics = nullptr;
  // Monotonic seconds.
  std::function<double()> monotonic_seconds;
};

// The running platform, its bindings and the steady clock.
HotkeyServices platform_hotkey_services();

// The mechanism of the platform as the shortcut events name it: "windows_global",
// "macos_global_poll" or "qt_application".
const char *hotkey_backend_name(HotkeyPlatform platform);

} // namespace nimbrel
