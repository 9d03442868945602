#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/shortcut/windows_hotkey_event_filter.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;
using Strings = std::vector<std::string>;

class WindowsHotkey : public ::testing::Test {
protected:
  void SetUp() override {
    hotkey = std::make_unique<InsertHotkey>(host, fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
    // The tests tick by hand.
    hotkey->hotkey_poll_timer()->stop();
  }
  void tick() { hotkey->_poll_windows_hotkey_messages(); }
  // Replaces the whole set of held keys, so a key left out of the next call counts as released.
  void hold(std::set<int32_t> keys) { user32.down_keys = std::move(keys); }
  Strings sources() const { return trigger_sources(folders.log()); }

  IsolatedFolders folders;
  FakeUser32 user32;
  FakeHotkeyClock clock;
  FakeHotkeyHost host;
  std::unique_ptr<InsertHotkey> hotkey;
};

constexpr int32_t KEY_1 = 0x31;
// The keypad digit lies 0x30 above the one in the main row, 0x31.
constexpr int32_t KEYPAD_1 = 0x61;

TEST_F(WindowsHotkey, RegistersOnlyTheChordWithNoRepeatAndWatchesItsKeypadTwin) {
  const ShortcutBindingResult result = hotkey->_apply_shortcut_binding("  Ctrl+Alt+1 ");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "");
  // The last error is set to 0 before registering, so an old code cannot be reported as the reason
  // for a refusal.
  EXPECT_EQ(user32.calls, (Strings{"set_last_error 0", "register"}));
  ASSERT_EQ(user32.registered.size(), 1u);
  EXPECT_EQ(user32.registered.at(HOTKEY_ID_INSERT), std::make_pair(0x4003u, 0x31u));
  EXPECT_TRUE(hotkey->windows_hotkey_registered());
  // The twin is kept in the list of variants for the key poll but is not registered, as the single
  // entry above shows.
  EXPECT_EQ(hotkey->windows_hotkey_variants(), (std::vector<HotkeyBinding>{{3, 0x31}, {3, 0x61}}));
  EXPECT_EQ(hotkey->insert_shortcut(), nullptr);
}

// The first two rows are refused by the system, with and without an error code to show; the last
// two have keys the parser does not know, so the message names the supported ones.
TEST_F(WindowsHotkey, RefusalsLeaveNothingBoundAndSayWhy) {
  struct Case {
    const char *text;
    bool refuse;
    uint32_t error;
    const char *message;
  };
  const Case cases[] = {
      {"Ctrl+Alt+1", true, 1409, "系統無法註冊快捷鍵（錯誤碼 1409），這組鍵可能已被其他程式占用。"},
      {"Ctrl+Alt+1", true, 0, "系統無法註冊快捷鍵，這組鍵可能已被其他程式占用。"},
      {"Ctrl+-", false, 0, "Windows 版目前只支援英數鍵、方向／編輯鍵與 F1-F24 快捷鍵。"},
      {"F25", false, 0, "Windows 版目前只支援英數鍵、方向／編輯鍵與 F1-F24 快捷鍵。"},
  };
  for (const Case &c : cases) {
    // Each round starts from a working chord, so the empty state afterwards is the work of the
    // failed binding.
    ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+B").ok);
    user32.refuse = c.refuse;
    user32.refusal_error = c.error;
    const ShortcutBindingResult result = hotkey->_apply_shortcut_binding(c.text);
    EXPECT_FALSE(result.ok) << c.text;
    EXPECT_EQ(result.message.toStdString(), c.message);
    EXPECT_FALSE(hotkey->windows_hotkey_registered());
    EXPECT_TRUE(hotkey->windows_hotkey_variants().empty());
    EXPECT_TRUE(user32.registered.empty()) << "the previous chord is released first";
    // Without this, the Ctrl+B of the next round would be refused too.
    user32.refuse = false;
  }
}

TEST_F(WindowsHotkey, RebindingReleasesTheIdBeforeRegisteringAgain) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  // Binding the same chord is not skipped: the id is given up and then registered afresh.
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  EXPECT_EQ(user32.calls, (Strings{"set_last_error 0", "register", "unregister", "set_last_error 0", "register"}));

  const ShortcutBindingResult cleared = hotkey->_apply_shortcut_binding("");
  EXPECT_TRUE(cleared.ok);
  EXPECT_TRUE(user32.registered.empty());
  EXPECT_FALSE(hotkey->windows_hotkey_registered());
}

// Of the five queued messages, three carry the insert id, one a foreign id and one is a key
// message. One tick takes the four hotkey messages, triggers once and leaves the key message in
// the queue.
TEST_F(WindowsHotkey, OneTickDrainsEveryHotkeyMessageAndTriggersOnce) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  user32.post_hotkey(HOTKEY_ID_INSERT);
  user32.post_hotkey(0x1234);                                              // another program's hotkey id
  user32.queue.push_back({nullptr, 0x0100, HOTKEY_ID_INSERT, 0, 0, 0, 0}); // a key message
  user32.post_hotkey(HOTKEY_ID_INSERT);
  user32.post_hotkey(HOTKEY_ID_INSERT);
  tick();
  EXPECT_EQ(sources(), (Strings{"windows_message"}));
  ASSERT_EQ(user32.queue.size(), 1u) << "only hotkey messages are taken";
  EXPECT_EQ(user32.queue.front().message, 0x0100u);
  EXPECT_EQ(host.inserts, 0) << "the insert waits for the event loop";
  QCoreApplication::processEvents();
  EXPECT_EQ(host.inserts, 1);
}

// The foreign message is still taken off the queue, though it triggers nothing.
TEST_F(WindowsHotkey, AForeignIdIsDroppedWithoutATrigger) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  user32.post_hotkey(HOTKEY_ID_INSERT + 1);
  tick();
  EXPECT_TRUE(user32.queue.empty());
  EXPECT_TRUE(sources().empty());
}

TEST_F(WindowsHotkey, NothingIsDrainedOrPolledWhileUnregistered) {
  user32.refuse = true;
  ASSERT_FALSE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  user32.post_hotkey(HOTKEY_ID_INSERT);
  // Both ways in are offered, a queued message and the held keys, and neither may act without a
  // registration.
  hold({VK_CONTROL, VK_MENU, KEY_1});
  tick();
  EXPECT_EQ(user32.queue.size(), 1u);
  EXPECT_TRUE(sources().empty());
}

TEST_F(WindowsHotkey, TheKeypadTwinFiresOnceWhileHeldAndAgainAfterARelease) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  hold({VK_CONTROL, VK_MENU, KEYPAD_1});
  tick();
  // Enough time for a second trigger, so the silence of the next tick comes from the key still
  // being held.
  clock.now += 1;
  tick();
  EXPECT_EQ(sources(), (Strings{"physical_key_poll"}));
  hold({VK_CONTROL, VK_MENU});
  // The poll sees just the state at each tick, so the release needs a tick of its own before the
  // next press can count.
  tick();
  hold({VK_CONTROL, VK_MENU, KEY_1});
  clock.now += 1;
  tick();
  EXPECT_EQ(sources(), (Strings{"physical_key_poll", "physical_key_poll"}));
}

TEST_F(WindowsHotkey, TheModifiersMustMatchExactly) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  // An extra Shift, an extra Windows key, a missing Alt and a missing digit. None of them counts
  // as a press, so no release is needed in between.
  for (const std::set<int32_t> &keys :
       {std::set<int32_t>{VK_CONTROL, VK_MENU, VK_SHIFT, KEY_1}, std::set<int32_t>{VK_CONTROL, VK_MENU, VK_LWIN, KEY_1},
        std::set<int32_t>{VK_CONTROL, KEY_1}, std::set<int32_t>{VK_CONTROL, VK_MENU}}) {
    hold(keys);
    tick();
  }
  EXPECT_TRUE(sources().empty());
}

TEST_F(WindowsHotkey, EitherWindowsKeyCounts) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Meta+A").ok);
  // Meta is 8, which with the no-repeat bit makes 0x4008; 0x41 is A.
  EXPECT_EQ(user32.registered.at(HOTKEY_ID_INSERT), std::make_pair(0x4008u, 0x41u));
  for (const int32_t windows_key : {VK_LWIN, VK_RWIN}) {
    hold({windows_key, 0x41});
    tick();
    // Releases the keys for one tick, so that the other Windows key makes a new press.
    hold({});
    tick();
    clock.now += 1;
  }
  EXPECT_EQ(sources(), (Strings{"physical_key_poll", "physical_key_poll"}));
}

TEST_F(WindowsHotkey, FailingCallsStopTheDrainOrCountAsKeysUp) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  user32.peek_fails = true;
  hold({VK_CONTROL, VK_MENU, KEY_1});
  tick();
  EXPECT_EQ(sources(), (Strings{"physical_key_poll"})) << "the key poll runs after a failed drain";

  // The keys must be seen as up first; otherwise the silence below could come from the earlier
  // press.
  hold({});
  tick();
  user32.key_state_fails = true;
  hold({VK_CONTROL, VK_MENU, KEY_1});
  clock.now += 1;
  // When the key state cannot be read, the keys count as up and nothing fires. On macOS a failed
  // read keeps the earlier state instead.
  tick();
  EXPECT_EQ(sources().size(), 1u);
}

TEST_F(WindowsHotkey, AMessageAndTheKeyPollOfOnePressInsertOnce) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  user32.post_hotkey(HOTKEY_ID_INSERT);
  hold({VK_CONTROL, VK_MENU, KEY_1});
  // The drain comes first and triggers; the poll in the same tick finds the chord down at the same
  // clock time and adds nothing.
  tick();
  EXPECT_EQ(sources(), (Strings{"windows_message"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.inserts, 1);
}

// The message of a press comes first and its insert blocks the loop for longer than
// the debounce: neither the poll that then sees the keys down nor a late report of the
// same press inserts again; only a release arms the chord.
TEST_F(WindowsHotkey, OnePhysicalPressInsertsOnceHoweverLongTheInsertTakes) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  WindowsMessage message{nullptr, WM_HOTKEY, HOTKEY_ID_INSERT, 0, 0, 0, 0};
  hold({VK_CONTROL, VK_MENU, KEY_1});
  EXPECT_TRUE(hotkey->native_hotkey_filter()->nativeEventFilter("windows_generic_MSG", &message, nullptr));
  for (int held_ticks = 0; held_ticks < 3; ++held_ticks) {
    clock.now += 0.5; // the insert takes half a second
    tick();
  }
  user32.post_hotkey(HOTKEY_ID_INSERT); // the same press, reported again
  tick();
  EXPECT_EQ(sources(), (Strings{"windows_message"}));

  hold({});
  tick();
  hold({VK_CONTROL, VK_MENU, KEY_1});
  clock.now += 0.5;
  user32.post_hotkey(HOTKEY_ID_INSERT);
  tick();
  EXPECT_EQ(sources(), (Strings{"windows_message", "windows_message"}));
}

TEST_F(WindowsHotkey, ClosingReleasesTheHotkeyAndTheNativeFilter) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  ASSERT_NE(hotkey->native_hotkey_filter(), nullptr);
  // The fixture stopped the timer, so it is started again to give the check after take_down() a
  // meaning.
  hotkey->hotkey_poll_timer()->start();
  hotkey->take_down();
  hotkey->remove_native_hotkey_filter();
  EXPECT_FALSE(hotkey->hotkey_poll_timer()->isActive());
  EXPECT_TRUE(user32.registered.empty());
  EXPECT_EQ(hotkey->native_hotkey_filter(), nullptr);
  // A message that arrives after closing must not trigger any more.
  user32.post_hotkey(HOTKEY_ID_INSERT);
  tick();
  EXPECT_TRUE(sources().empty());
}

TEST(HotkeyConstruction, ThePlatformDecidesTheTimerAndTheNativeFilter) {
  struct Case {
    HotkeyPlatform platform;
    bool timer_runs;
    bool filter;
  };
  for (const Case &c : {Case{HotkeyPlatform::Windows, true, true}, Case{HotkeyPlatform::MacOS, true, false},
                        Case{HotkeyPlatform::Other, false, false}}) {
    FakeUser32 user32;
    FakeCoreGraphics coregraphics;
    FakeHotkeyClock clock;
    FakeHotkeyHost host;
    InsertHotkey hotkey(host, fake_services(c.platform, &user32, &coregraphics, clock));
    EXPECT_EQ(hotkey.hotkey_poll_timer()->isActive(), c.timer_runs);
    EXPECT_EQ(hotkey.hotkey_poll_timer()->interval(), 20);
    EXPECT_EQ(hotkey.hotkey_poll_timer()->parent(), &host.window);
    EXPECT_EQ(hotkey.native_hotkey_filter() != nullptr, c.filter);
  }
}

} // namespace
} // namespace nimbrel
