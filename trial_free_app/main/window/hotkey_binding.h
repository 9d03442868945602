#pragma once

#include <cstdint>

namespace nimbrel {

// One system-wide hotkey as the platform names it: on Windows the MOD_* bits and a
// virtual-key code, on macOS the MAC_MODIFIER_* bits and a macOS key code.
struct HotkeyBinding {
  uint32_t modifiers = 0;
  uint32_t key = 0;

  bool operator==(const HotkeyBinding &other) const { return modifiers == other.modifiers && key == other.key; }
  bool operator!=(const HotkeyBinding &other) const { return !(*this == other); }
};

} // namespace nimbrel
