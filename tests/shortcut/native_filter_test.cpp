/*
 * Feeds hand-built Windows messages to the native event filter and checks which ones it takes. A
 * message has to pass on platform, event type, message number and hotkey id; it is then handed to
 * InsertHotkey, which logs the trigger before the filter returns and leaves the insert to the
 * event loop. The return value tells Qt whether the message is used up.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/shortcut/windows_hotkey_event_filter.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;

TEST(NativeHotkeyFilter, TakesOnlyTheInsertHotkeyMessageOnWindows) {
  struct Case {
    HotkeyPlatform platform;
    const char *type;
    uint32_t message;
    uintptr_t id;
    bool handled;
  };
  // The id is written out, so a changed HOTKEY_ID_INSERT fails here. Types must match to the last
  // character, as the one with a trailing space shows, and the right message is still refused on
  // other platforms.
  const Case cases[] = {
      {HotkeyPlatform::Windows, "windows_dispatcher_MSG", WM_HOTKEY, 45329, true},
      {HotkeyPlatform::Windows, "windows_generic_MSG", WM_HOTKEY, 45329, true},
      {HotkeyPlatform::Windows, "windows_generic_MSG", WM_HOTKEY, 45330, false},
      {HotkeyPlatform::Windows, "windows_generic_MSG", WM_HOTKEY, 0, false},
      {HotkeyPlatform::Windows, "windows_generic_MSG", 0x0100, 45329, false},
      {HotkeyPlatform::Windows, "xcb_generic_event_t", WM_HOTKEY, 45329, false},
      {HotkeyPlatform::Windows, "windows_generic_MSG ", WM_HOTKEY, 45329, false},
      {HotkeyPlatform::MacOS, "windows_generic_MSG", WM_HOTKEY, 45329, false},
      {HotkeyPlatform::Other, "windows_dispatcher_MSG", WM_HOTKEY, 45329, false},
  };
  for (const Case &c : cases) {
    // New for each case, so neither log records nor the time of the last press carry over.
    IsolatedFolders folders;
    FakeUser32 user32;
    FakeHotkeyClock clock;
    FakeHotkeyHost host;
    InsertHotkey hotkey(host, fake_services(c.platform, &user32, nullptr, clock));
    TrialWindowsHotkeyEventFilter filter(hotkey);
    WindowsMessage message{nullptr, c.message, c.id, 0, 0, 0, 0};
    // Starts at 7 so that the 0 proves the filter wrote it, for refused messages as well.
    qintptr result = 7;
    EXPECT_EQ(filter.nativeEventFilter(c.type, &message, &result), c.handled) << c.type << " " << c.id;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(trigger_sources(folders.log()),
              c.handled ? std::vector<std::string>{"windows_message"} : std::vector<std::string>{});
  }
}

TEST(NativeHotkeyFilter, ANullMessageOrAnotherTypeIsNeverRead) {
  FakeUser32 user32;
  FakeHotkeyClock clock;
  FakeHotkeyHost host;
  InsertHotkey hotkey(host, fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
  TrialWindowsHotkeyEventFilter filter(hotkey);
  qintptr result = 0;
  EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", nullptr, &result));
  // An address that must not be followed.
  EXPECT_FALSE(filter.nativeEventFilter("xcb_generic_event_t", reinterpret_cast<void *>(uintptr_t{8}), &result));
}

TEST(NativeHotkeyFilter, TwoMessagesATenthApartInsertOnce) {
  IsolatedFolders folders;
  FakeUser32 user32;
  FakeHotkeyClock clock;
  FakeHotkeyHost host;
  InsertHotkey hotkey(host, fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
  ASSERT_NE(hotkey.native_hotkey_filter(), nullptr);
  WindowsMessage message{nullptr, WM_HOTKEY, HOTKEY_ID_INSERT, 0, 0, 0, 0};
  qintptr result = 0;
  EXPECT_TRUE(hotkey.native_hotkey_filter()->nativeEventFilter("windows_generic_MSG", &message, &result));
  // 0.1 is inside the quarter-second window: the second message is still taken from Qt, but it
  // logs no trigger and schedules no insert.
  clock.now += 0.1;
  EXPECT_TRUE(hotkey.native_hotkey_filter()->nativeEventFilter("windows_generic_MSG", &message, &result));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.inserts, 1);
  EXPECT_EQ(trigger_sources(folders.log()).size(), 1u);
}

} // namespace
} // namespace nimbrel
