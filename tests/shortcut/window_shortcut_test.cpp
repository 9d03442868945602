#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/shortcut/shortcut_settings_dialog.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;
using Strings = std::vector<std::string>;

class WindowShortcut : public ::testing::Test {
protected:
  // The isolated folders are a member, so they exist before this creates the data layout.
  void SetUp() override { ensure_portable_data_layout(); }
  IsolatedFolders folders;
};

TEST_F(WindowShortcut, OnLinuxAKeyClickOnTheActiveWindowInsertsAndClosingRemovesTheShortcut) {
  MainWindow window;
  QCoreApplication::processEvents(); // the start binding runs on the first turn
  // A QPointer turns null when its object is deleted, which lets the end of the test see the
  // deletion itself.
  QPointer<QShortcut> shortcut = window.insert_hotkey->insert_shortcut();
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(logged_payload(folders.log(), "insert_shortcut_initialized")["backend"], "qt_application");

  window.show();
  window.activateWindow();
  // Qt delivers a shortcut only to an active window, so clicking the key earlier could lose it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(trigger_sources(folders.log()), (Strings{"qt_application"}));

  EXPECT_TRUE(window.close());
  EXPECT_EQ(window.insert_hotkey->insert_shortcut(), nullptr);
  // The shortcut is dropped at once but deleted later, so the pending deletion has to be run here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shortcut.isNull());
}

TEST_F(WindowShortcut, OnWindowsTheWindowRegistersChangesAndReleasesTheHotkey) {
  FakeUser32 user32;
  FakeHotkeyClock clock;
  MainWindow window(fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
  EXPECT_TRUE(window.insert_hotkey->hotkey_poll_timer()->isActive());
  EXPECT_NE(window.insert_hotkey->native_hotkey_filter(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(user32.registered.at(HOTKEY_ID_INSERT), std::make_pair(0x4003u, 0x31u));
  EXPECT_TRUE(window.insert_button->toolTip().endsWith(QString::fromUtf8("快捷鍵：Ctrl+Alt+1")));

  when_the_dialog_opens([](ShortcutSettingsDialog &dialog) {
    QTest::keyClick(dialog.shortcut_edit, Qt::Key_F9, Qt::AltModifier);
    QTest::mouseClick(button(dialog, "儲存"), Qt::LeftButton);
  });
  QTest::mouseClick(window.shortcut_settings_button, Qt::LeftButton);
  EXPECT_EQ(user32.registered.at(HOTKEY_ID_INSERT), std::make_pair(0x4001u, 0x78u));
  EXPECT_EQ(validated_store_from_path(local_store_path())["shortcut_insert_timeline"], "Alt+F9");
  EXPECT_TRUE(window.insert_button->toolTip().endsWith(QString::fromUtf8("快捷鍵：Alt+F9")));

  window.close();
  EXPECT_TRUE(user32.registered.empty());
  EXPECT_FALSE(window.insert_hotkey->hotkey_poll_timer()->isActive());
  EXPECT_EQ(window.insert_hotkey->native_hotkey_filter(), nullptr);
}

TEST_F(WindowShortcut, InEnglishTheDialogAndTheRefusalAreShownInEnglish) {
  FakeUser32 user32;
  user32.taken_keys = {0x74};
  FakeHotkeyClock clock;
  MainWindow window(fake_services(HotkeyPlatform::Windows, &user32, nullptr, clock));
  window.ui_language = "en";
  window.apply_ui_language(false);
  QCoreApplication::processEvents();
  window.show();

  QString caption;
  when_the_dialog_opens([&caption](ShortcutSettingsDialog &dialog) {
    caption = dialog.findChild<QLabel *>("WindowTitle")->text();
    QTest::keyClick(dialog.shortcut_edit, Qt::Key_F5);
    QTest::mouseClick(button(dialog, "Save"), Qt::LeftButton);
  });
  std::vector<std::pair<QString, QString>> warnings;
  MessageBoxAnswerer answerer([&warnings](QMessageBox &box) {
    warnings.emplace_back(box.windowTitle(), box.text());
    return QMessageBox::Ok;
  });
  QTest::mouseClick(window.shortcut_settings_button, Qt::LeftButton);
  EXPECT_EQ(caption, "Shortcut Settings");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first, "Shortcut Registration Failed");
  EXPECT_EQ(warnings[0].second, QString::fromUtf8("系統無法註冊快捷鍵（錯誤碼 1409），這組鍵可能已被其他程式占用。"))
      << "a message with an error code has no English row";
  EXPECT_EQ(user32.registered.at(HOTKEY_ID_INSERT), std::make_pair(0x4003u, 0x31u));
  window.close();
}

} // namespace
} // namespace nimbrel
