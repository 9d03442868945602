/*
 * Pins the constants and platform switches behind the native shortcuts: key and modifier values,
 * which binding exists on which platform, and one environment default. The macOS default is chosen
 * by an argument, so its rule can be checked on other platforms too.
 */
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/coregraphics_api.h"
#include "trial_free_app/main/core/module_setup.h"
#include "trial_free_app/main/core/user32_api.h"

namespace nimbrel {
namespace {
using testing::ScopedEnv;

TEST(PlatformBindings, TheNativeValuesAreThoseOfThePlatforms) {
  // The last row is the union of the four macOS modifier bits above it: 0x20000 + 0x40000 +
  // 0x80000 + 0x100000 = 0x1E0000.
  const std::pair<uint64_t, uint64_t> values[] = {
      {HOTKEY_ID_INSERT, 0xB111},
      {WM_HOTKEY, 786},
      {PM_REMOVE, 1},
      {MOD_ALT, 1},
      {MOD_CONTROL, 2},
      {MOD_SHIFT, 4},
      {MOD_WIN, 8},
      {MOD_NOREPEAT, 0x4000},
      {VK_SHIFT, 0x10},
      {VK_CONTROL, 0x11},
      {VK_MENU, 0x12},
      {VK_LWIN, 0x5B},
      {VK_RWIN, 0x5C},
      {MAC_MODIFIER_SHIFT, 0x20000},
      {MAC_MODIFIER_CONTROL, 0x40000},
      {MAC_MODIFIER_ALTERNATE, 0x80000},
      {MAC_MODIFIER_COMMAND, 0x100000},
      {MAC_RELEVANT_MODIFIERS, 0x1E0000},
  };
  for (const auto &[value, expected] : values)
    EXPECT_EQ(value, expected);
  EXPECT_EQ(MAC_EVENT_SOURCE_COMBINED_SESSION, 0);
  EXPECT_EQ(MAC_RELEVANT_MODIFIERS & 0x10000, 0u); // Caps Lock is ignored
}

TEST(PlatformBindings, OnlyTheirOwnPlatformHasTheNativeShortcutBindings) {
#ifdef __linux__
  EXPECT_FALSE(IS_WINDOWS);
  EXPECT_FALSE(IS_MACOS);
#endif
  EXPECT_EQ(user32_binding() != nullptr, IS_WINDOWS);
  if (!IS_MACOS) {
    EXPECT_EQ(coregraphics_binding(), nullptr);
  }
}

TEST(PlatformBindings, OnlyMacOSGetsTheScaleFactorDefaultAndOnlyWhenItIsAbsent) {
  struct Case {
    bool macos;
    std::optional<std::string> before;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {true, std::nullopt, "0.73"}, {true, "1", "1"}, {true, "", ""}, {false, std::nullopt, std::nullopt}};
  for (const Case &c : cases) {
    ScopedEnv scale("QT_SCALE_FACTOR", c.before);
    set_module_environment_defaults(c.macos);
    // qgetenv returns an empty array for an unset variable and for an empty one, so presence is
    // checked apart from the value. The third case, set but empty, must stay set.
    EXPECT_EQ(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), c.after.has_value());
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR").toStdString(), c.after.value_or(""));
  }
}

} // namespace
} // namespace nimbrel
