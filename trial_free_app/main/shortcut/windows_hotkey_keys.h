#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "trial_free_app/main/shortcut/shortcut_text.h"

// The keys a Windows system-wide shortcut can be made of.
namespace nimbrel {

// The Windows virtual-key code of a Qt key: letters, top-row digits, F1 to F24 and
// the editing and navigation keys; nullopt for every other key.
std::optional<uint32_t> qt_key_to_windows_vk(int key_value);

// The first chord of the text as MOD_* bits (never MOD_NOREPEAT) and a virtual key.
std::optional<HotkeyBinding> parse_windows_hotkey(const QString &sequence_text);

// The chords the key-state poll accepts for one binding, the binding first: a digit
// key also fires from the keypad digit held with the same modifiers.
std::vector<HotkeyBinding> expand_windows_hotkey_variants(uint64_t modifiers, uint32_t virtual_key);

} // namespace nimbrel
