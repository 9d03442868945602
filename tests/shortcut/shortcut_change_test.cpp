/*
 * Runs a change of the shortcut from the dialog to the disk against the fake user32. change arms
 * an action, opens the settings dialog and returns once the action has closed it. A new chord is
 * registered first and saved second; a failure at either step brings the previous chord back and
 * shows a warning. The fixture collects those warnings and counts the saves, so a test can also
 * check that nothing more happened.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/shortcut/shortcut_settings_dialog.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;

DialogAction record_and_save(QKeyCombination chord) {
  // The chord is captured by value because the action runs later, inside the dialog's modal loop.
  // 儲存 is the save button; 取消, used below, cancels.
  return [chord](ShortcutSettingsDialog &dialog) {
    QTest::keyClick(dialog.shortcut_edit, chord.key(), chord.keyboardModifiers());
    QTest::mouseClick(button(dialog, "儲存"), Qt::LeftButton);
  };
}

struct Warning {
  QString title;
  QString text;
};

class ShortcutChange : public ::testing::Test {
protected:
  void SetUp() override {
    host.store = default_store();
    host.store["shortcut_insert_timeline"] = "Ctrl+Alt+1";
    host.save = [this] {
      // Counted before the write, so a save that fails is counted too.
      ++saves;
      save_local_store(host.store);
    };
    hotkey = std::make_unique<InsertHotkey>(host, fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
    hotkey->hotkey_poll_timer()->stop();
    hotkey->_initialize_shortcut_binding();
    // Drops the calls made by the binding at start, so tests see their own.
    user32.calls.clear();
  }
  void change(DialogAction action) {
    // Armed first, since the next call blocks until the dialog closes.
    when_the_dialog_opens(std::move(action));
    hotkey->show_shortcut_settings_dialog();
  }
  std::vector<Json> saved_events() const { return logged_payloads(folders.log(), "insert_shortcut_saved"); }
  std::pair<uint32_t, uint32_t> registered() const { return user32.registered.at(HOTKEY_ID_INSERT); }

  IsolatedFolders folders;
  FakeUser32 user32;
  FakeHotkeyClock clock;
  FakeHotkeyHost host;
  std::unique_ptr<InsertHotkey> hotkey;
  int saves = 0;
  std::vector<Warning> warnings;
  // Answers a box at once, as it would otherwise block the test. Declared last and so destroyed
  // first, while the warnings it writes to still exist.
  MessageBoxAnswerer answerer{[this](QMessageBox &box) {
    warnings.push_back({box.windowTitle(), box.text()});
    return QMessageBox::Ok;
  }};
};

TEST_F(ShortcutChange, CancelTheCloseControlOrTheSameChordChangeNothing) {
  const QString tooltip = host.insert_button->toolTip();
  // Saving without an edit and recording the current chord again count as no change: even the
  // unregister and register pair is skipped.
  const DialogAction actions[] = {
      [](ShortcutSettingsDialog &dialog) { QTest::mouseClick(button(dialog, "取消"), Qt::LeftButton); },
      [](ShortcutSettingsDialog &dialog) {
        QTest::mouseClick(dialog.findChild<QToolButton *>("WindowCloseControl"), Qt::LeftButton);
      },
      [](ShortcutSettingsDialog &dialog) {
        dialog.shortcut_edit->clear();
        QTest::mouseClick(button(dialog, "取消"), Qt::LeftButton);
      },
      [](ShortcutSettingsDialog &dialog) { QTest::mouseClick(button(dialog, "儲存"), Qt::LeftButton); },
      record_and_save(Qt::ControlModifier | Qt::AltModifier | Qt::Key_1),
  };
  for (const DialogAction &action : actions)
    change(action);
  EXPECT_TRUE(user32.calls.empty());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(saved_events().empty());
  EXPECT_EQ(host.store["shortcut_insert_timeline"], "Ctrl+Alt+1");
  EXPECT_EQ(host.insert_button->toolTip(), tooltip);
}

TEST_F(ShortcutChange, ANewChordIsBoundSavedNamedAndLogged) {
  change(record_and_save(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F5));
  // 0x4006 is no-repeat 0x4000 with Shift 4 and Control 2; 0x74 is F5.
  EXPECT_EQ(registered(), std::make_pair(0x4006u, 0x74u));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(validated_store_from_path(folders.data() / "trial_assets.json")["shortcut_insert_timeline"],
            "Ctrl+Shift+F5");
  EXPECT_TRUE(host.settings_button->toolTip().endsWith(QString::fromUtf8("快捷鍵：Ctrl+Shift+F5")));
  ASSERT_EQ(saved_events().size(), 1u);
  EXPECT_EQ(saved_events()[0].dump(),
            R"({"previous_shortcut":"Ctrl+Alt+1","shortcut":"Ctrl+Shift+F5","backend":"windows_global"})");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(ShortcutChange, ClearingDropsTheBindingAndStoresNothing) {
  change([](ShortcutSettingsDialog &dialog) {
    QTest::mouseClick(button(dialog, "清除"), Qt::LeftButton);
    QTest::mouseClick(button(dialog, "儲存"), Qt::LeftButton);
  });
  EXPECT_TRUE(user32.registered.empty());
  // The entry stays, holding an empty text, and clearing is saved and logged like a new chord.
  EXPECT_EQ(host.store["shortcut_insert_timeline"], "");
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(host.insert_button->toolTip().endsWith(QString::fromUtf8("快捷鍵：未設定")));
  ASSERT_EQ(saved_events().size(), 1u);
  EXPECT_EQ(saved_events()[0].dump(), R"({"previous_shortcut":"Ctrl+Alt+1","shortcut":"","backend":"windows_global"})");
}

TEST_F(ShortcutChange, ARefusedChordRestoresThePreviousOneWithAWarning) {
  // 0x42 is the B key.
  user32.taken_keys = {0x42};
  const QString tooltip = host.insert_button->toolTip();
  change(record_and_save(Qt::ControlModifier | Qt::Key_B));
  // An id holds one chord at a time, so trying the new one means letting go of the old one, which
  // then has to be registered anew. 0x4003 is no-repeat with Control 2 and Alt 1; 0x31 is the 1
  // key.
  EXPECT_EQ(registered(), std::make_pair(0x4003u, 0x31u)) << "the previous chord works again";
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].title, QString::fromUtf8("快捷鍵註冊失敗"));
  EXPECT_EQ(warnings[0].text, QString::fromUtf8("系統無法註冊快捷鍵（錯誤碼 1409），這組鍵可能已被其他程式占用。"));
  EXPECT_EQ(host.store["shortcut_insert_timeline"], "Ctrl+Alt+1");
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(host.insert_button->toolTip(), tooltip);
  EXPECT_TRUE(saved_events().empty());
}

TEST_F(ShortcutChange, AFailedSaveRestoresThePreviousShortcutWithTheErrorText) {
  // A main file that does not read as a store is never written over.
  write_text_file(folders.data() / "trial_assets.json", "{ not a store");
  change(record_and_save(Qt::ControlModifier | Qt::Key_B));
  // Ctrl+B was registered by now, so both the store and the hotkey have to be put back.
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(host.store["shortcut_insert_timeline"], "Ctrl+Alt+1");
  EXPECT_EQ(registered(), std::make_pair(0x4003u, 0x31u));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].title, QString::fromUtf8("快捷鍵儲存失敗"));
  EXPECT_FALSE(warnings[0].text.isEmpty());
  EXPECT_EQ(read_text_file(folders.data() / "trial_assets.json"), "{ not a store");
  EXPECT_TRUE(saved_events().empty());

  QString shown_next_time;
  // Opened again, the dialog must start from the restored chord, not the one that failed.
  change([&shown_next_time](ShortcutSettingsDialog &dialog) {
    shown_next_time = dialog.shortcut();
    dialog.reject();
  });
  EXPECT_EQ(shown_next_time, "Ctrl+Alt+1");
}

TEST_F(ShortcutChange, APressWhileTheDialogIsOpenIsIgnored) {
  change([this](ShortcutSettingsDialog &dialog) {
    // Called from inside the modal loop, where the settings dialog itself is the modal widget that
    // blocks the press.
    hotkey->_handle_insert_hotkey("windows_message");
    dialog.reject();
  });
  EXPECT_EQ(logged_payload(folders.log(), "insert_shortcut_ignored")["reason"], "modal_dialog_open");
}

} // namespace
} // namespace nimbrel
