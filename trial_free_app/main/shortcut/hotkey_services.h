#pragma once

#include <functional>

#include "trial_free_app/main/core/coregraphics_api.h"
#include "trial_free_app/main/core/user32_api.h"

// What the insert shortcut is given of the platform: which platform it runs on, its
// native bindings and the clock of the debounce. Tests pass fakes for all of them.
namespace nimbrel {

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
