#pragma once

#include <string>
#include <vector>

#include "trial_free_app/common/platform.h"

// The window system a start draws on. Off Windows and macOS the window needs a
// display (X11 or Wayland); without one Qt would abort with advice to reinstall it.
namespace nimbrel {

// Exit status of a normal start that has no display to show the window on.
inline constexpr int NO_DISPLAY_STATUS = 1;
inline constexpr char OFFSCREEN_PLATFORM[] = "offscreen";

// True off Windows and macOS when neither DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM
// is set (empty counts as unset) and the arguments (the program path first) hold no
// "-platform" option of Qt's.
bool lacks_display(PlatformKind platform, const std::vector<std::string> &arguments);

// Called before the application object. Without a display, screenshot mode draws on
// the offscreen platform, and a normal start prints on standard error why no window
// can be shown and returns false; otherwise nothing changes and it returns true.
bool choose_display_platform(bool render_mode, const std::vector<std::string> &arguments,
                             PlatformKind platform = NATIVE_PLATFORM);

} // namespace nimbrel
