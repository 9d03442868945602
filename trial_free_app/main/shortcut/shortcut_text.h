#pragma once

#include <cstdint>
#include <optional>

#include <QString>

// The insert shortcut as text: one key chord in Qt's portable key-sequence form
// ("Ctrl+Alt+1"), or "" for none.
namespace nimbrel {

// A system-wide hotkey: modifier flags and key code, in the Windows form (MOD_* bits,
// virtual-key code) or the macOS form (event-flag bits, virtual key code).
struct HotkeyBinding {
  uint64_t modifiers = 0;
  uint32_t key = 0;
  friend bool operator==(const HotkeyBinding &a, const HotkeyBinding &b) {
    return a.modifiers == b.modifiers && a.key == b.key;
  }
  friend bool operator!=(const HotkeyBinding &a, const HotkeyBinding &b) { return !(a == b); }
};

// The canonical text: white space trimmed, read by Qt, the first chord alone written
// back in the portable form. "" for an empty text or one in which Qt finds no key.
QString normalize_hotkey_sequence_text(const QString &sequence_text);

// The Qt modifier bits mapped, by name, onto a platform's hotkey bits.
struct HotkeyModifierBits {
  uint64_t control;
  uint64_t alt;
  uint64_t shift;
  uint64_t meta;
};

// The first chord of `sequence_text` as a binding: its key through `key_code`, its
// Control, Alt, Shift and Meta flags through `bits` (every other flag, the keypad one
// among them, is ignored). nullopt when the text is empty or the key has no code.
std::optional<HotkeyBinding> parse_hotkey_chord(const QString &sequence_text,
                                                std::optional<uint32_t> (*key_code)(int key_value),
                                                const HotkeyModifierBits &bits);

} // namespace nimbrel
