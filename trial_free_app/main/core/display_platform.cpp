#include "trial_free_app/main/core/display_platform.h"

#include <algorithm>
#include <cstdio>

#include <QByteArray>

namespace nimbrel {
namespace {

bool is_set(const char *name) { return !trimmed_environment_value(name).empty(); }

// Qt takes "-platform NAME", and "--platform NAME" alike.
bool names_qt_platform(const std::vector<std::string> &arguments) {
  return std::any_of(arguments.begin() + std::min<std::size_t>(1, arguments.size()), arguments.end(),
                     [](const std::string &argument) { return argument == "-platform" || argument == "--platform"; });
}

} // namespace

bool lacks_display(PlatformKind platform, const std::vector<std::string> &arguments) {
  return platform == PlatformKind::other && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY") &&
         !is_set("QT_QPA_PLATFORM") && !names_qt_platform(arguments);
}

bool choose_display_platform(bool render_mode, const std::vector<std::string> &arguments, PlatformKind platform) {
  if (!lacks_display(platform, arguments))
    return true;
  if (render_mode) {
    qputenv("QT_QPA_PLATFORM", OFFSCREEN_PLATFORM);
    return true;
  }
  std::fprintf(stderr, "No display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                       "Start it in a desktop session, or save a picture of the window with --render-ui PATH.\n");
  std::fflush(stderr);
  return false;
}

} // namespace nimbrel
