#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "trial_free_app/main/shortcut/shortcut_text.h"

// The keys a macOS system-wide shortcut can be made of.
namespace nimbrel {

// The macOS virtual key code (ANSI layout) of a Qt key: letters, top-row digits,
// Return, Enter, Tab, Space, Backspace, Escape, the arrows and F1 to F20; nullopt for
// every other key.
std::optional<uint32_t> qt_key_to_mac_keycode(int key_value);

// The first chord of the text as event-flag bits and a key code. Qt's modifier names
// are mapped by name: its Control flag gives the Control bit and its Meta flag the
// Command bit, whichever physical keys Qt reports under those names.
std::optional<HotkeyBinding> parse_mac_hotkey(const QString &sequence_text);

} // namespace nimbrel
