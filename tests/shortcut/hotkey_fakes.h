#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/core/coregraphics_api.h"
#include "trial_free_app/main/core/user32_api.h"
#include "trial_free_app/main/shortcut/hotkey_services.h"
#include "trial_free_app/main/shortcut/insert_hotkey.h"

namespace nimbrel {
inline void PrintTo(const HotkeyBinding &binding, std::ostream *os) {
  *os << "(0x" << std::hex << binding.modifiers << ", 0x" << binding.key << std::dec << ")";
}
} // namespace nimbrel

namespace nimbrel::testing {

// user32 as Windows behaves for one thread: an id can be held once, a refusal sets the
// last error, hotkey messages wait in a queue, keys are down or up. A failing call
// throws, as a call through the binding that cannot be made.
class FakeUser32 : public User32Api {
public:
  bool RegisterHotKey(void *window, int32_t id, uint32_t modifiers, uint32_t virtual_key) override;
  bool UnregisterHotKey(void *window, int32_t id) override;
  bool PeekMessageW(WindowsMessage *message, void *window, uint32_t first_message, uint32_t last_message,
                    uint32_t remove) override;
  int16_t GetAsyncKeyState(int32_t virtual_key) override;
  uint32_t last_error() const override { return last_error_; }
  void set_last_error(uint32_t code) override;

  void post_hotkey(uintptr_t id) { queue.push_back({nullptr, WM_HOTKEY, id, 0, 0, 0, 0}); }

  // Scripted behaviour.
  bool refuse = false;           // RegisterHotKey fails, leaving `refusal_error`
  std::set<uint32_t> taken_keys; // keys another program holds: refused with 1409
  uint32_t refusal_error = 1409; // ERROR_HOTKEY_ALREADY_REGISTERED
  bool peek_fails = false;
  bool key_state_fails = false;
  std::set<int32_t> down_keys;
  std::deque<WindowsMessage> queue;

  // What happened.
  std::map<int32_t, std::pair<uint32_t, uint32_t>> registered; // id -> (flags, virtual key)
  std::vector<std::string> calls;                              // "register", "unregister", "set_last_error 0"

private:
  uint32_t last_error_ = 0;
};

class FakeCoreGraphics : public CoreGraphicsApi {
public:
  bool CGEventSourceKeyState(int32_t state_id, uint16_t key_code) override;
  uint64_t CGEventSourceFlagsState(int32_t state_id) override;

  uint64_t flags = 0;
  std::set<uint16_t> down_codes;
  bool flags_fail = false;
  bool key_fails = false;
  std::vector<int32_t> state_ids;
};

// A window with the two bottom-bar buttons and a store; counts the inserts it is asked
// for. Saving does nothing unless `save` is set.
class FakeHotkeyHost : public InsertHotkeyHost {
public:
  FakeHotkeyHost();
  QWidget *hotkey_window() override { return &window; }
  Json &hotkey_store() override { return store; }
  void save_hotkey_store() override;
  std::string hotkey_ui_language() const override { return language; }
  QWidget *hotkey_settings_button() const override { return settings_button; }
  QWidget *hotkey_insert_button() const override { return insert_button; }
  bool hotkey_import_running() const override { return import_running; }
  void insert_selection_for_hotkey() override { ++inserts; }

  QWidget window;
  QToolButton *settings_button;
  QPushButton *insert_button;
  Json store;
  std::string language = "zh-TW";
  std::function<void()> save;
  bool import_running = false;
  int inserts = 0;
};

struct FakeHotkeyClock {
  double now = 1000.0;
};

HotkeyServices fake_services(HotkeyPlatform platform, FakeUser32 *user32, FakeCoreGraphics *coregraphics,
                             FakeHotkeyClock &clock);

} // namespace nimbrel::testing

namespace nimbrel::testing {

// The payloads of every logged `event`, oldest first.
std::vector<Json> logged_payloads(const std::filesystem::path &folder, const std::string &event);
// The `source` of every logged trigger, oldest first.
std::vector<std::string> trigger_sources(const std::filesystem::path &folder);

} // namespace nimbrel::testing

namespace nimbrel {
class ShortcutSettingsDialog;
}

namespace nimbrel::testing {

using DialogAction = std::function<void(ShortcutSettingsDialog &)>;

// Runs `action` on the shortcut settings dialog once its modal loop runs.
void when_the_dialog_opens(DialogAction action);
// The push button of `dialog` whose text is `text`; nullptr when there is none.
QPushButton *button(QWidget &dialog, const char *text);

} // namespace nimbrel::testing
