/*
 * Checks what happens between a shortcut press and the insert, mostly with HotkeyPlatform::Other,
 * where the binding is a QShortcut. Presses go straight into _handle_insert_hotkey at times set on
 * the fake clock; one that passes the time window and the busy checks is logged and schedules an
 * insert. That insert runs from the event loop, so the tests call processEvents before they count
 * inserts. The ShortcutStart tests cover binding at start and the button tooltips.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;
using Strings = std::vector<std::string>;

class HotkeyTrigger : public ::testing::Test {
protected:
  void SetUp() override {
    hotkey = std::make_unique<InsertHotkey>(host, fake_services(HotkeyPlatform::Other, nullptr, nullptr, clock));
  }
  void press_at(double seconds, const QString &source = "qt_application") {
    clock.now = seconds;
    hotkey->_handle_insert_hotkey(source);
  }
  // Reduces the log to one word per record: the reason for an ignored press or insert, the event
  // name for the rest.
  std::vector<std::string> outcomes() const {
    std::vector<std::string> names;
    for (const Json &record : logged_events(folders.log()))
      names.push_back(record["event"] == "insert_shortcut_ignored" ? record["payload"]["reason"].get<std::string>()
                                                                   : record["event"].get<std::string>());
    return names;
  }

  IsolatedFolders folders;
  FakeHotkeyClock clock;
  FakeHotkeyHost host;
  std::unique_ptr<InsertHotkey> hotkey;
};

TEST_F(HotkeyTrigger, PressesWithinAQuarterSecondOfTheLastPassedOneAreDropped) {
  press_at(0.0); // the first press passes whatever the clock's origin
  // Dropped without a log record. The window runs from the last press that passed, so 0.3 counts
  // from 0.0 and passes, 0.5499 is 0.2499 after 0.3 and is dropped, and 0.55 is a full 0.25 after
  // it and passes.
  press_at(0.2);
  press_at(0.3);
  press_at(0.5499);
  press_at(0.55);
  EXPECT_EQ(outcomes(),
            (Strings{"insert_shortcut_triggered", "insert_shortcut_triggered", "insert_shortcut_triggered"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.inserts, 3);
}

TEST_F(HotkeyTrigger, ARefusedPressStillRestartsTheWindow) {
  QDialog modal(&host.window);
  modal.setModal(true);
  modal.show();
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  press_at(10.0);
  modal.hide();
  // 0.2 after the refused press, so dropped unlogged although the dialog is gone. 10.5 is then 0.5
  // after 10.0 and meets the disabled button, 10.6 falls within its window, and 10.8 is 0.3 later
  // than 10.5 and passes.
  press_at(10.2);
  host.insert_button->setEnabled(false);
  press_at(10.5);
  press_at(10.6);
  host.insert_button->setEnabled(true);
  press_at(10.8);
  EXPECT_EQ(outcomes(), (Strings{"modal_dialog_open", "insert_already_running", "insert_shortcut_triggered"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.inserts, 1);
}

// The scheduled insert asks the gates again when it runs: a box opened, an insert or
// an import started since the press drops it, logged with the reason.
TEST_F(HotkeyTrigger, TheScheduledInsertIsDroppedWhenTheWindowBecameBusy) {
  QDialog modal(&host.window);
  modal.setModal(true);
  const std::vector<std::function<void(bool)>> busy_states = {
      [&](bool on) { modal.setVisible(on); },
      [&](bool on) { host.insert_button->setEnabled(!on); },
      [&](bool on) { host.import_running = on; },
  };
  double at = 20.0;
  for (const auto &set_busy : busy_states) {
    // A second apart, so the time window drops none of these presses and each one schedules an
    // insert.
    press_at(at += 1.0);
    set_busy(true);
    QCoreApplication::processEvents();
    set_busy(false);
    // Gives a dropped insert the chance to come back once the window is free; it must not.
    QCoreApplication::processEvents();
  }
  // Busy already at the press, so the press itself is refused: one record, with no trigger before
  // it.
  host.import_running = true;
  press_at(at += 1.0);
  EXPECT_EQ(host.inserts, 0);
  EXPECT_EQ(outcomes(),
            (Strings{"insert_shortcut_triggered", "modal_dialog_open", "insert_shortcut_triggered",
                     "insert_already_running", "insert_shortcut_triggered", "import_running", "import_running"}));
}

TEST_F(HotkeyTrigger, TheTriggerLogsTheStoredTextAndItsSource) {
  // Logged as stored, leading space included, and not in a normalised form; a missing entry is
  // logged as empty text and an empty source as unknown.
  host.store["shortcut_insert_timeline"] = " ctrl+alt+1";
  press_at(1.0, "physical_key_poll");
  host.store.erase("shortcut_insert_timeline");
  press_at(2.0, "");
  const std::vector<Json> payloads = logged_payloads(folders.log(), "insert_shortcut_triggered");
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], Json::parse(R"({"shortcut":" ctrl+alt+1","source":"physical_key_poll"})"));
  EXPECT_EQ(payloads[1], Json::parse(R"({"shortcut":"","source":"unknown"})"));
}

// Counts its inserts where the test can still read them after the host is gone.
struct CountingHost : FakeHotkeyHost {
  explicit CountingHost(int &count) : count(count) {}
  void insert_selection_for_hotkey() override { ++count; }
  int &count;
};

TEST_F(HotkeyTrigger, TheInsertRunsLaterAndNotAfterTheWindowIsGone) {
  int kept = 0;
  int dropped = 0;
  for (int *count : {&kept, &dropped}) {
    auto host_of_count = std::make_unique<CountingHost>(*count);
    // Declared after its host, so it is destroyed first at the end of each round. The second round
    // ends without running events, and the processEvents after the loop must not run its insert.
    InsertHotkey trigger(*host_of_count, fake_services(HotkeyPlatform::Other, nullptr, nullptr, clock));
    trigger._handle_insert_hotkey("qt_application");
    EXPECT_EQ(*count, 0) << "never inside the trigger";
    if (count == &kept)
      QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);
}

TEST_F(HotkeyTrigger, TheInApplicationShortcutFiresFromAKeyClickAndGoesAtClose) {
  ASSERT_TRUE(hotkey->_apply_shortcut_binding("Ctrl+Alt+1").ok);
  QShortcut *shortcut = hotkey->insert_shortcut();
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
  EXPECT_EQ(shortcut->parent(), &host.window);
  EXPECT_EQ(shortcut->key(), QKeySequence("Ctrl+Alt+1"));
  EXPECT_FALSE(hotkey->hotkey_poll_timer()->isActive());

  host.window.show();
  host.window.activateWindow();
  // The shortcut needs an active window to match, so the key click would be lost without this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  QTest::keyClick(&host.window, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(trigger_sources(folders.log()), (Strings{"qt_application"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.inserts, 1);

  hotkey->take_down();
  EXPECT_EQ(hotkey->insert_shortcut(), nullptr);
  // Moves past the time window, so that it cannot be what keeps the second click from being
  // logged.
  clock.now += 1;
  QTest::keyClick(&host.window, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
  // No event loop runs here, so the deferred delete of the old QShortcut has to be delivered by
  // type before the child list is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(trigger_sources(folders.log()).size(), 1u);
  EXPECT_TRUE(host.window.findChildren<QShortcut *>().isEmpty());
}

TEST_F(HotkeyTrigger, OtherPlatformsAcceptWhatTheSystemParsersRefuseAndNothingForEmpty) {
  for (const char *text : {"Ctrl+-", "Shift+Print", "F25"}) {
    const ShortcutBindingResult result = hotkey->_apply_shortcut_binding(text);
    EXPECT_TRUE(result.ok) << text;
    ASSERT_NE(hotkey->insert_shortcut(), nullptr);
  }
  // The old shortcut is disabled at once, so it cannot fire while it waits to be deleted.
  QPointer<QShortcut> previous = hotkey->insert_shortcut();
  EXPECT_TRUE(hotkey->_apply_shortcut_binding("  ").ok);
  EXPECT_EQ(hotkey->insert_shortcut(), nullptr);
  EXPECT_FALSE(previous->isEnabled());
}

class ShortcutStart : public HotkeyTrigger {};

TEST_F(ShortcutStart, BindsTheStoredOrDefaultShortcutNamesItAndLogsIt) {
  struct Case {
    Json stored;
    const char *bound;
    const char *tooltip_end;
  };
  // A null stands for a missing entry, which like an empty text falls back to the default. Text
  // that makes no chord binds nothing and is stored as empty, the number 5 is read as the key 5,
  // and 200000 repeated Ctrl+ collapse into one modifier.
  const Case cases[] = {
      {" alt+ctrl+2 ", "Ctrl+Alt+2", "Ctrl+Alt+2"},
      {"", "Ctrl+Alt+1", "Ctrl+Alt+1"},
      {nullptr, "Ctrl+Alt+1", "Ctrl+Alt+1"},
      {"Ctrl+Foo", "", "未設定"},
      {5, "5", "5"},
      {Json::object({{"key", "Ctrl+B"}}), "", "未設定"},
      {std::string(1000000, '+') + "Ctrl+A", "", "未設定"},
      {[] {
         std::string text;
         for (int i = 0; i < 200000; ++i)
           text += "Ctrl+";
         return text + "A";
       }(),
       "Ctrl+A", "Ctrl+A"},
  };
  for (const Case &c : cases) {
    host.store = Json::object();
    if (!c.stored.is_null())
      host.store["shortcut_insert_timeline"] = c.stored;
    hotkey->_initialize_shortcut_binding();
    EXPECT_EQ(host.store["shortcut_insert_timeline"], c.bound);
    EXPECT_EQ(hotkey->insert_shortcut() != nullptr, std::string(c.bound) != "");
    EXPECT_EQ(host.insert_button->toolTip(),
              QString::fromUtf8("插入目前選取的字卡與音效\n快捷鍵：") + QString::fromUtf8(c.tooltip_end));
    EXPECT_EQ(host.settings_button->toolTip(),
              QString::fromUtf8("設定插入時間線快捷鍵\n快捷鍵：") + QString::fromUtf8(c.tooltip_end));
  }
  const std::vector<Json> payloads = logged_payloads(folders.log(), "insert_shortcut_initialized");
  // One record per round in case order, so index 3 is Ctrl+Foo; binding nothing still counts as
  // registered. Comparing dump() also pins the order of the keys.
  ASSERT_EQ(payloads.size(), std::size(cases));
  EXPECT_EQ(payloads[0].dump(),
            R"({"shortcut":"Ctrl+Alt+2","registered":true,"message":"","backend":"qt_application"})");
  EXPECT_EQ(payloads[3].dump(), R"({"shortcut":"","registered":true,"message":"","backend":"qt_application"})");
}

TEST_F(ShortcutStart, AFailedStartBindingIsLoggedNotShownAndTheTooltipStillNamesIt) {
  FakeUser32 user32;
  user32.refuse = true;
  hotkey.reset();
  hotkey = std::make_unique<InsertHotkey>(host, fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
  hotkey->_initialize_shortcut_binding();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(host.insert_button->toolTip().endsWith("Ctrl+Alt+1"));
  const Json payload = logged_payload(folders.log(), "insert_shortcut_initialized");
  EXPECT_EQ(payload["registered"], false);
  EXPECT_EQ(payload["message"], "系統無法註冊快捷鍵（錯誤碼 1409），這組鍵可能已被其他程式占用。");
  EXPECT_EQ(payload["backend"], "windows_global");
  // user32 is a local and dies before the fixture's members, so the hotkey that points to it has
  // to go first.
  hotkey.reset();
}

TEST_F(ShortcutStart, TooltipsInEnglishAndWithoutButtons) {
  host.language = "en";
  host.store["shortcut_insert_timeline"] = "";
  hotkey->_refresh_shortcut_tooltips();
  EXPECT_EQ(host.settings_button->toolTip(), QString::fromUtf8("Set the Insert shortcut\nShortcut：Not set"));
  host.store["shortcut_insert_timeline"] = "Ctrl+Alt+1";
  hotkey->_refresh_shortcut_tooltips();
  EXPECT_EQ(host.insert_button->toolTip(),
            QString::fromUtf8("Insert the selected title cards and sound effects\nShortcut：Ctrl+Alt+1"));

  // Deleting a child also takes it out of the window's child list, so the window does not delete
  // it again; the pointers are cleared because the host hands them out.
  delete host.settings_button;
  delete host.insert_button;
  host.settings_button = nullptr;
  host.insert_button = nullptr;
  hotkey->_refresh_shortcut_tooltips(); // before the bottom bar exists
  // A missing insert button is not taken for a running insert.
  press_at(5.0);
  EXPECT_EQ(logged_payloads(folders.log(), "insert_shortcut_triggered").size(), 1u);
}

} // namespace
} // namespace nimbrel
