/*
 * Drives the macOS poll by hand. A binding holds modifier flags and a key code, hold sets what the
 * fake reports as pressed, and tick runs one poll, which logs a trigger when the chord goes from
 * up to down. Binding starts the poll timer again, but the tests run no event loop, so polls come
 * from tick alone.
 */
#include <gtest/gtest.h>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;
using Strings = std::vector<std::string>;

constexpr uint64_t CAPS_LOCK = 0x10000;
constexpr uint16_t MAC_KEY_1 = 18;

class MacHotkey : public ::testing::Test {
protected:
  // A null stands for CoreGraphics that could not be loaded.
  void bind_with(FakeCoreGraphics *bound) {
    hotkey = std::make_unique<InsertHotkey>(host, fake_services(HotkeyPlatform::MacOS, nullptr, bound, clock));
    hotkey->hotkey_poll_timer()->stop();
  }
  void SetUp() override { bind_with(&coregraphics); }
  // The macOS chord is polled by this method too, whatever its name says.
  void tick() { hotkey->_poll_windows_hotkey_messages(); }
  void hold(uint64_t flags, std::set<uint16_t> codes) {
    coregraphics.flags = flags;
    coregraphics.down_codes = std::move(codes);
  }
  Strings sources() const { return trigger_sources(folders.log()); }

  IsolatedFolders folders;
  FakeCoreGraphics coregraphics;
  FakeHotkeyClock clock;
  FakeHotkeyHost host;
  std::unique_ptr<InsertHotkey> hotkey;
};

TEST_F(MacHotkey, BindingHoldsTheChordAndRestartsTheStoppedPoll) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  // 0xC0000 is Control 0x40000 with Alternate 0x80000, and 18 is the code of the 1 key.
  EXPECT_EQ(hotkey->mac_hotkey_binding(), (HotkeyBinding{0xC0000, 18}));
  EXPECT_TRUE(hotkey->hotkey_poll_timer()->isActive());
  EXPECT_EQ(hotkey->insert_shortcut(), nullptr);

  EXPECT_TRUE(hotkey->_apply_shortcut_binding("").ok);
  EXPECT_EQ(hotkey->mac_hotkey_binding(), std::nullopt);
  EXPECT_TRUE(hotkey->hotkey_poll_timer()->isActive()) << "the poll keeps running without a binding";
}

TEST_F(MacHotkey, FiresOnThePressEdgeWithCapsLockIgnored) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  // Neither Caps Lock nor the extra 0x100 bit counts as a modifier.
  hold(MAC_MODIFIER_CONTROL | MAC_MODIFIER_ALTERNATE | CAPS_LOCK | 0x100, {MAC_KEY_1});
  tick();
  // Past the time window with the chord still held, so the missing second trigger is down to the
  // edge check.
  clock.now += 1;
  tick();
  EXPECT_EQ(sources(), (Strings{"macos_global_poll"}));
  // Two ticks, each asking once for the flags and once for the key, with state 0.
  EXPECT_EQ(coregraphics.state_ids, (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(MacHotkey, AnExtraModifierOrAMissingKeyDoesNotFire) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  // The modifiers must match exactly: one too many fails just as one too few does.
  hold(MAC_MODIFIER_CONTROL | MAC_MODIFIER_ALTERNATE | MAC_MODIFIER_COMMAND, {MAC_KEY_1});
  tick();
  hold(MAC_MODIFIER_CONTROL | MAC_MODIFIER_ALTERNATE, {});
  tick();
  hold(MAC_MODIFIER_CONTROL, {MAC_KEY_1});
  tick();
  EXPECT_TRUE(sources().empty());
}

TEST_F(MacHotkey, AFailingCallKeepsTheKeyState) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  hold(MAC_MODIFIER_CONTROL | MAC_MODIFIER_ALTERNATE, {MAC_KEY_1});
  tick();
  ASSERT_EQ(sources().size(), 1u);
  // Still held, but a tick that cannot read the keys must not count as a release.
  coregraphics.key_fails = true;
  tick();
  coregraphics.key_fails = false;
  coregraphics.flags_fail = true;
  tick();
  coregraphics.flags_fail = false;
  // Had a failed tick counted as a release, the next tick would be a new press outside the time
  // window and log a second trigger.
  clock.now += 1;
  tick();
  EXPECT_EQ(sources().size(), 1u);
}

TEST_F(MacHotkey, KeysOutsideTheTableAndAMissingCoreGraphicsGiveTheirMessages) {
  const QString key_message = QString::fromUtf8("macOS 目前只支援英數鍵、方向鍵與 F1-F20 類型的快捷鍵。");
  const QString component_message = QString::fromUtf8("macOS 系統快捷鍵元件載入失敗。");
  EXPECT_EQ(hotkey->_apply_shortcut_binding("Ctrl+PgUp").message, key_message);
  EXPECT_EQ(hotkey->_apply_shortcut_binding("F21").message, key_message);

  bind_with(nullptr);
  EXPECT_EQ(hotkey->_apply_shortcut_binding("F21").message, key_message) << "the key is tested first";
  const ShortcutBindingResult result = hotkey->_apply_shortcut_binding("Ctrl+Alt+1");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, component_message);
  EXPECT_EQ(hotkey->mac_hotkey_binding(), std::nullopt);
  tick();
  EXPECT_TRUE(sources().empty());
}

} // namespace
} // namespace nimbrel
