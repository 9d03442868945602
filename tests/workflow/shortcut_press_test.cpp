// Shortcut presses against the real window and the bridge: one press inserts once,
// never inside another insert, an import or a box, however long it is held.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/shortcut/hotkey_fakes.h"
#include "tests/workflow/fake_backend.h"
#include "tests/workflow/modal_boxes.h"
#include "tests/workflow/workflow_fixture.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/shortcut/windows_hotkey_event_filter.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {
using namespace nimbrel::testing;
using Strings = std::vector<std::string>;

// The running platform's services with another platform and bindings, on the real clock.
HotkeyServices services_for(HotkeyPlatform platform, FakeUser32 *user32 = nullptr) {
  HotkeyServices services = platform_hotkey_services();
  services.platform = platform;
  services.user32 = user32;
  services.coregraphics = nullptr;
  return services;
}

class ShortcutPress : public ::testing::Test {
protected:
  void SetUp() override {
    ensure_portable_data_layout();
    Json seeded = default_store();
    seeded["cards"] = {card_record("c1", "Opening", media.path())};
    save_local_store(seeded);
  }

  // The window with its one card selected, bound on `services`.
  void open_window(HotkeyServices services) {
    window.emplace(std::move(services));
    QCoreApplication::processEvents(); // the start binding
    window->card_list->item(0)->setSelected(true);
  }

  // Each insert answers after `seconds`, counting one card.
  void inserts_take(double seconds) {
    for (int i = 0; i < 20; ++i)
      resolve.reply("insert_text_plus", [seconds](const Json &) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return Json{{"inserted_count", 1}};
      });
  }

  size_t inserts_sent() const {
    const Strings sent = resolve.sent_commands();
    return static_cast<size_t>(std::count(sent.begin(), sent.end(), "insert_text_plus"));
  }

  Strings ignored_reasons() const {
    Strings reasons;
    for (const Json &payload : logged_payloads(folders.log(), "insert_shortcut_ignored"))
      reasons.push_back(payload["reason"].get<std::string>());
    return reasons;
  }

  void press() { window->_handle_insert_hotkey(QStringLiteral("qt_application")); }

  IsolatedFolders folders;
  TempDir media;
  FakeHotkeyClock clock;
  FakeUser32 user32; // outlives the window, which releases its hotkey at the end
  FakeBackend resolve;
  std::optional<MainWindow> window;
};

TEST_F(ShortcutPress, APressThenAClickInOneEventPassSendTheSelectionOnce) {
  open_window(fake_services(HotkeyPlatform::Other, nullptr, nullptr, clock));
  inserts_take(0.0);
  ModalBoxReader boxes;
  press();
  QTest::mouseClick(window->insert_button, Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_EQ(inserts_sent(), 1u);
  EXPECT_EQ(ignored_reasons(), (Strings{"insert_already_running"}));
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(button_state(*window->insert_button), QString::fromUtf8("enabled 插入"));
}

TEST_F(ShortcutPress, APressBeforeOrWhileABoxIsOpenSendsNothingThenOrAfter) {
  open_window(fake_services(HotkeyPlatform::Other, nullptr, nullptr, clock));
  ModalBoxReader boxes([this] {
    clock.now += 1.0;
    press();
    return QString();
  });
  press();
  QTest::mouseClick(window->remove_sfx_button, Qt::LeftButton); // nothing selected: its hint box
  QTest::qWait(100);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, QString::fromUtf8("移除音效"));
  EXPECT_EQ(resolve.sent_commands(), Strings{});
  EXPECT_EQ(ignored_reasons(), (Strings{"modal_dialog_open", "modal_dialog_open"}));
}

TEST_F(ShortcutPress, APressBeforeOrDuringAnImportSendsNothingThenOrAfter) {
  open_window(fake_services(HotkeyPlatform::Other, nullptr, nullptr, clock));
  ModalBoxReader boxes; // nothing selected in Resolve: the import ends with a warning
  press();
  clock.now += 1.0;
  QTimer::singleShot(0, &*window, [this] { press(); }); // runs in the import's event pass
  QTest::mouseClick(window->add_sfx_button, Qt::LeftButton);
  QTest::qWait(100);
  EXPECT_EQ(resolve.sent_commands(), Strings{"get_selected_audio"});
  EXPECT_EQ(ignored_reasons(), (Strings{"import_running", "import_running"}));
  EXPECT_EQ(boxes.seen().size(), 1u);
}

// Linux: the in-application shortcut, its keys held for a second with the keyboard's
// repeats.
TEST_F(ShortcutPress, TheChordHeldASecondWithAutoRepeatInsertsOnce) {
  open_window(services_for(HotkeyPlatform::Other));
  inserts_take(0.0);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier;
  QTest::simulateEvent(&*window, true, Qt::Key_1, chord, QStringLiteral("1"), false);
  for (int repeat = 0; repeat < 30; ++repeat) {
    QTest::qWait(33);
    QTest::simulateEvent(&*window, true, Qt::Key_1, chord, QStringLiteral("1"), true);
  }
  QTest::simulateEvent(&*window, false, Qt::Key_1, chord, QStringLiteral("1"), false);
  QTest::qWait(100);
  EXPECT_EQ(inserts_sent(), 1u);
}

// Windows: the hotkey message comes first, the insert blocks the loop for half a
// second while the keys stay down; the 20 ms poll then sees them held.
TEST_F(ShortcutPress, OneWindowsPressHeldASecondInsertsOnceAndAReleaseArmsItAgain) {
  open_window(services_for(HotkeyPlatform::Windows, &user32));
  ASSERT_TRUE(window->insert_hotkey->windows_hotkey_registered());
  inserts_take(0.5);
  const auto press_chord = [&] {
    user32.down_keys = {VK_CONTROL, VK_MENU, 0x31};
    WindowsMessage message{nullptr, WM_HOTKEY, HOTKEY_ID_INSERT, 0, 0, 0, 0};
    window->insert_hotkey->native_hotkey_filter()->nativeEventFilter("windows_generic_MSG", &message, nullptr);
  };
  press_chord();
  QTest::qWait(1000);
  EXPECT_EQ(inserts_sent(), 1u);
  user32.down_keys.clear();
  QTest::qWait(100);
  press_chord();
  QTest::qWait(1000);
  EXPECT_EQ(inserts_sent(), 2u);
}

} // namespace
} // namespace nimbrel
