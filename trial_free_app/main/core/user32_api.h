#pragma once

#include <cstdint>

// The four user32 functions behind the Windows system-wide shortcut, as one small
// interface of ours, with the Windows values they are called with. On Windows the
// values are the system header's own; elsewhere they are defined here with the same
// names and values, so the shortcut logic can be driven with a fake anywhere.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
namespace nimbrel {

inline constexpr uint32_t WM_HOTKEY = 0x0312;
inline constexpr uint32_t PM_REMOVE = 1;
inline constexpr uint32_t MOD_ALT = 1;
inline constexpr uint32_t MOD_CONTROL = 2;
inline constexpr uint32_t MOD_SHIFT = 4;
inline constexpr uint32_t MOD_WIN = 8;
inline constexpr uint32_t MOD_NOREPEAT = 0x4000;
inline constexpr int32_t VK_CONTROL = 0x11;
inline constexpr int32_t VK_MENU = 0x12;
inline constexpr int32_t VK_SHIFT = 0x10;
inline constexpr int32_t VK_LWIN = 0x5B;
inline constexpr int32_t VK_RWIN = 0x5C;

} // namespace nimbrel
#endif

namespace nimbrel {

// The fields of a Windows MSG record.
struct WindowsMessage {
  void *window = nullptr;
  uint32_t message = 0;
  uintptr_t w_param = 0;
  intptr_t l_param = 0;
  uint32_t time = 0;
  int32_t point_x = 0;
  int32_t point_y = 0;
};

// A call that cannot be made at all throws; the shortcut treats that as the caller
// of each function says (the real binding never does).
class User32Api {
public:
  virtual ~User32Api() = default;
  virtual bool RegisterHotKey(void *window, int32_t id, uint32_t modifiers, uint32_t virtual_key) = 0;
  virtual bool UnregisterHotKey(void *window, int32_t id) = 0;
  virtual bool PeekMessageW(WindowsMessage *message, void *window, uint32_t first_message, uint32_t last_message,
                            uint32_t remove) = 0;
  // Bit 0x8000 is set while the key is down.
  virtual int16_t GetAsyncKeyState(int32_t virtual_key) = 0;
  // The thread's last-error code as the latest call through this binding left it.
  virtual uint32_t last_error() const = 0;
  virtual void set_last_error(uint32_t code) = 0;
};

// The bound user32 on Windows; nullptr on every other platform.
User32Api *user32_binding();

} // namespace nimbrel
