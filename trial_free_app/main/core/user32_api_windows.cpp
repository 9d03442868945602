/*
 * Forwards the shortcut's calls to the real user32 functions, converting between the interface's
 * plain types and the Windows ones. One object serves the whole process, so last_error() speaks of
 * the latest call made through it by whichever caller.
 */
#include "trial_free_app/main/core/user32_api.h"

#include <windows.h>

namespace nimbrel {
namespace {

// Calls user32 and keeps the last-error code of each call, read at once so that no
// later call can overwrite it.
class BoundUser32 final : public User32Api {
public:
  bool RegisterHotKey(void *window, int32_t id, uint32_t modifiers, uint32_t virtual_key) override {
    const BOOL result = ::RegisterHotKey(static_cast<HWND>(window), id, modifiers, virtual_key);
    last_error_ = ::GetLastError();
    return result != 0;
  }

  bool UnregisterHotKey(void *window, int32_t id) override {
    const BOOL result = ::UnregisterHotKey(static_cast<HWND>(window), id);
    last_error_ = ::GetLastError();
    return result != 0;
  }

  bool PeekMessageW(WindowsMessage *message, void *window, uint32_t first_message, uint32_t last_message,
                    uint32_t remove) override {
    MSG native{};
    const BOOL result = ::PeekMessageW(&native, static_cast<HWND>(window), first_message, last_message, remove);
    last_error_ = ::GetLastError();
    // The caller's record is left untouched when no message was found.
    if (result != 0 && message != nullptr)
      *message = {native.hwnd, native.message, native.wParam, native.lParam, native.time, native.pt.x, native.pt.y};
    return result != 0;
  }

  // A key that is down makes the signed result negative, 0x8000 being -32768, so test the bit
  // after a cast to uint16_t.
  int16_t GetAsyncKeyState(int32_t virtual_key) override {
    const SHORT state = ::GetAsyncKeyState(virtual_key);
    last_error_ = ::GetLastError();
    return state;
  }

  uint32_t last_error() const override { return last_error_; }

  // Sets the stored copy along with the thread's code, so last_error() gives the new value without
  // another call in between.
  void set_last_error(uint32_t code) override {
    ::SetLastError(code);
    last_error_ = code;
  }

private:
  uint32_t last_error_ = 0;
};

} // namespace

User32Api *user32_binding() {
  static BoundUser32 binding;
  return &binding;
}

} // namespace nimbrel
