/*
 * Plays the operating system and the main window for the shortcut tests. A test sets the public
 * fields of a fake, lets InsertHotkey call it, then reads back what was recorded. fake_services
 * ties the fakes and a hand-moved clock together by pointer and reference, so they must outlive
 * the InsertHotkey built from them. The remaining helpers read triggers back from the event log
 * and act on the settings dialog while its modal loop blocks the caller.
 */
#include "tests/shortcut/hotkey_fakes.h"

#include <QApplication>
#include <QTimer>

#include "tests/support/logged_events.h"
#include "trial_free_app/main/shortcut/shortcut_settings_dialog.h"

namespace nimbrel::testing {

bool FakeUser32::RegisterHotKey(void *, int32_t id, uint32_t modifiers, uint32_t virtual_key) {
  calls.push_back("register");
  // A held id and a taken key both give 1409, while refuse takes precedence and gives the scripted
  // code. Success leaves last_error_ alone, so an earlier code stays readable until it is
  // replaced.
  if (refuse || registered.count(id) != 0 || taken_keys.count(virtual_key) != 0) {
    last_error_ = refuse ? refusal_error : 1409;
    return false;
  }
  registered[id] = {modifiers, virtual_key};
  return true;
}

bool FakeUser32::UnregisterHotKey(void *, int32_t id) {
  calls.push_back("unregister");
  return registered.erase(id) != 0;
}

bool FakeUser32::PeekMessageW(WindowsMessage *message, void *, uint32_t first_message, uint32_t last_message,
                              uint32_t remove) {
  if (peek_fails)
    throw std::runtime_error("PeekMessageW cannot be called");
  // The oldest message in the range wins and the window is ignored. It is copied out before the
  // erase, and the return right after keeps the invalidated iterator from being used.
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->message < first_message || it->message > last_message)
      continue;
    *message = *it;
    if (remove == PM_REMOVE)
      queue.erase(it);
    return true;
  }
  return false;
}

int16_t FakeUser32::GetAsyncKeyState(int32_t virtual_key) {
  if (key_state_fails)
    throw std::runtime_error("GetAsyncKeyState cannot be called");
  // Down now (0x8000) and pressed since the last call (1), as Windows reports it.
  return down_keys.count(virtual_key) != 0 ? static_cast<int16_t>(0x8001) : 0;
}

void FakeUser32::set_last_error(uint32_t code) {
  calls.push_back("set_last_error " + std::to_string(code));
  last_error_ = code;
}

bool FakeCoreGraphics::CGEventSourceKeyState(int32_t state_id, uint16_t key_code) {
  // Recorded before the scripted throw, so failed calls show up in state_ids too.
  state_ids.push_back(state_id);
  if (key_fails)
    throw std::runtime_error("CGEventSourceKeyState cannot be called");
  return down_codes.count(key_code) != 0;
}

uint64_t FakeCoreGraphics::CGEventSourceFlagsState(int32_t state_id) {
  state_ids.push_back(state_id);
  if (flags_fail)
    throw std::runtime_error("CGEventSourceFlagsState cannot be called");
  return flags;
}

FakeHotkeyHost::FakeHotkeyHost()
    : settings_button(new QToolButton(&window)), insert_button(new QPushButton(&window)),
      store(Json::object({{"shortcut_insert_timeline", "Ctrl+Alt+1"}})) {
  window.resize(400, 300);
}

void FakeHotkeyHost::save_hotkey_store() {
  if (save)
    save();
}

HotkeyServices fake_services(HotkeyPlatform platform, FakeUser32 *user32, FakeCoreGraphics *coregraphics,
                             FakeHotkeyClock &clock) {
  HotkeyServices services;
  services.platform = platform;
  services.user32 = user32;
  services.coregraphics = coregraphics;
  // Reads the caller's clock at call time, so moving clock.now later is seen at once.
  services.monotonic_seconds = [&clock] { return clock.now; };
  return services;
}

} // namespace nimbrel::testing

namespace nimbrel::testing {

std::vector<Json> logged_payloads(const std::filesystem::path &folder, const std::string &event) {
  std::vector<Json> payloads;
  for (const Json &record : logged_events(folder, event))
    payloads.push_back(record["payload"]);
  return payloads;
}

std::vector<std::string> trigger_sources(const std::filesystem::path &folder) {
  std::vector<std::string> sources;
  for (const Json &payload : logged_payloads(folder, "insert_shortcut_triggered"))
    sources.push_back(payload["source"].get<std::string>());
  return sources;
}

} // namespace nimbrel::testing

namespace nimbrel::testing {

void when_the_dialog_opens(DialogAction action) {
  // Must be armed before the dialog opens: the timer then fires inside the modal loop.
  auto *poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    if (auto *dialog = qobject_cast<ShortcutSettingsDialog *>(QApplication::activeModalWidget())) {
      // Stopped first, so an action that runs events cannot be started a second time; deleteLater
      // because the timer is still emitting timeout.
      poll->stop();
      poll->deleteLater();
      action(*dialog);
    }
  });
  poll->start();
}

QPushButton *button(QWidget &dialog, const char *text) {
  for (QPushButton *candidate : dialog.findChildren<QPushButton *>())
    if (candidate->text() == QString::fromUtf8(text))
      return candidate;
  return nullptr;
}

} // namespace nimbrel::testing
