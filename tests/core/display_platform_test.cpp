/*
 * Checks when a start counts as having no display and what is then chosen for Qt. The variables
 * DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are set through scoped overrides, while platform
 * and arguments are passed in as values. The first test covers the decision alone as a table; the
 * other two call choose_display_platform and look at its result, the variable it leaves behind
 * and, without a display, the text on standard error.
 */
#include "trial_free_app/main/core/display_platform.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace nimbrel {
namespace {
using testing::ScopedEnv;
using Names = std::vector<std::string>;

// The three variables that name a window system, all unset unless a case sets one.
struct DisplayEnvironment {
  // An empty optional leaves the variable unset; a set but empty or blank string is a case of its
  // own in the table, and names no window system either.
  std::optional<std::string> display, wayland, platform;
};

TEST(DisplayPlatform, OnlyAStartOffWindowsAndMacosWithNoWindowSystemNamedLacksADisplay) {
  struct Case {
    PlatformKind platform;
    DisplayEnvironment environment;
    // Must hold at least one entry, since the failure message below reads back().
    Names arguments;
    bool lacks;
  };
  const Names program = {"/opt/app/Ostrand"};
  const Case cases[] = {
      {PlatformKind::other, {}, program, true},
      {PlatformKind::other, {"", " ", ""}, program, true},
      {PlatformKind::other, {":0", {}, {}}, program, false},
      {PlatformKind::other, {{}, "wayland-0", {}}, program, false},
      {PlatformKind::other, {{}, {}, "offscreen"}, program, false},
      {PlatformKind::other, {}, {"/opt/app/Ostrand", "-platform", "offscreen"}, false},
      {PlatformKind::other, {}, {"/opt/app/Ostrand", "--platform", "vnc"}, false},
      {PlatformKind::other, {}, {"-platform"}, true}, // the program path is no option
      {PlatformKind::other, {}, {"/opt/app/Ostrand", "-platformx"}, true},
      {PlatformKind::windows, {}, program, false},
      {PlatformKind::macos, {}, program, false},
  };
  for (const Case &item : cases) {
    ScopedEnv display("DISPLAY", item.environment.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", item.environment.wayland);
    ScopedEnv platform("QT_QPA_PLATFORM", item.environment.platform);
    EXPECT_EQ(lacks_display(item.platform, item.arguments), item.lacks)
        << static_cast<int>(item.platform) << " " << item.environment.display.value_or("-") << " "
        << item.arguments.back();
  }
}

TEST(DisplayPlatform, WithoutADisplayScreenshotModeDrawsOffscreenAndANormalStartSaysWhy) {
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  for (const bool render_mode : {true, false}) {
    // Unset anew in each pass: the screenshot pass leaves "offscreen" in the variable, and with
    // that value the normal start would no longer lack a display.
    ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(choose_display_platform(render_mode, {"Ostrand"}, PlatformKind::other), render_mode);
    const std::string report = ::testing::internal::GetCapturedStderr();
    if (render_mode) {
      EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
      EXPECT_EQ(report, "");
    } else {
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
      EXPECT_NE(report.find("No display to show the window on"), std::string::npos) << report;
      EXPECT_NE(report.find("--render-ui PATH"), std::string::npos) << report;
    }
  }
}

TEST(DisplayPlatform, AStartWithAWindowSystemIsLeftAsItIs) {
  ScopedEnv display("DISPLAY", ":1");
  ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
  // Screenshot mode is on here, so the variable that stays unset shows that DISPLAY alone keeps
  // the offscreen drawing from being chosen.
  EXPECT_TRUE(choose_display_platform(true, {"Ostrand", "--render-ui", "x.png"}, PlatformKind::other));
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
}

} // namespace
} // namespace nimbrel
