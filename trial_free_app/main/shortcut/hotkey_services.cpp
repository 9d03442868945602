/*
 * Collects what the insert shortcut needs from the running platform and names the mechanism each
 * platform uses.
 */
#include "trial_free_app/main/shortcut/hotkey_services.h"

#include <chrono>

#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/coregraphics_api.h"
#include "trial_free_app/main/core/user32_api.h"

namespace nimbrel {

HotkeyServices platform_hotkey_services() {
  HotkeyServices services;
  services.platform = IS_WINDOWS ? HotkeyPlatform::Windows : IS_MACOS ? HotkeyPlatform::MacOS : HotkeyPlatform::Other;
  services.user32 = user32_binding();
  services.coregraphics = coregraphics_binding();
  // The steady clock does not follow changes of the system time, so the debounce can subtract two
  // readings; a single reading has no meaning of its own.
  services.monotonic_seconds = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  return services;
}

const char *hotkey_backend_name(HotkeyPlatform platform) {
  switch (platform) {
  case HotkeyPlatform::Windows: return "windows_global";
  case HotkeyPlatform::MacOS: return "macos_global_poll";
  // Shares the return below the switch.
  case HotkeyPlatform::Other: break;
  }
  return "qt_application";
}

} // namespace nimbrel
