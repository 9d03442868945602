/*
 * Maps Qt key values to Windows virtual-key codes, by offset within the contiguous ranges and by
 * table lookup for the rest. That mapping goes to the shared chord parser as a callback, together
 * with the Windows modifier bits. The variant step works afterwards on finished codes and adds the
 * keypad twin of a digit.
 */
#include "trial_free_app/main/shortcut/windows_hotkey_keys.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "trial_free_app/main/core/user32_api.h"

namespace nimbrel {
namespace {

// Return and Enter share 0x0D, so a binding cannot tell the main key from the keypad one.
constexpr std::pair<int, uint32_t> SPECIAL_KEYS[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B}, {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},  {Qt::Key_Down, 0x28},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},
};

constexpr uint32_t VK_TOP_ROW_0 = 0x30;
constexpr uint32_t VK_TOP_ROW_1 = 0x31;
constexpr uint32_t VK_TOP_ROW_9 = 0x39;
constexpr uint32_t VK_KEYPAD_0 = 0x60;
constexpr uint32_t VK_KEYPAD_1 = 0x61;

} // namespace

std::optional<uint32_t> qt_key_to_windows_vk(int key_value) {
  // Letters run in the same order on both sides, so the distance from A carries over: Key_C gives
  // 0x41 + 2 = 0x43.
  if (key_value >= Qt::Key_A && key_value <= Qt::Key_Z)
    return 0x41 + static_cast<uint32_t>(key_value - Qt::Key_A);
  if (key_value >= Qt::Key_0 && key_value <= Qt::Key_9)
    return 0x30 + static_cast<uint32_t>(key_value - Qt::Key_0);
  if (key_value >= Qt::Key_F1 && key_value <= Qt::Key_F24)
    return 0x70 + static_cast<uint32_t>(key_value - Qt::Key_F1);
  const auto *row = std::find_if(std::begin(SPECIAL_KEYS), std::end(SPECIAL_KEYS),
                                 [key_value](const auto &entry) { return entry.first == key_value; });
  if (row == std::end(SPECIAL_KEYS))
    return std::nullopt;
  return row->second;
}

std::optional<HotkeyBinding> parse_windows_hotkey(const QString &sequence_text) {
  return parse_hotkey_chord(sequence_text, &qt_key_to_windows_vk, {MOD_CONTROL, MOD_ALT, MOD_SHIFT, MOD_WIN});
}

std::vector<HotkeyBinding> expand_windows_hotkey_variants(uint64_t modifiers, uint32_t virtual_key) {
  std::vector<HotkeyBinding> variants{{modifiers, virtual_key}};
  // The offset from 1 picks the keypad key: 0x35 (5) adds 0x61 + 4 = 0x65. Other keys leave the
  // binding alone in the list.
  if (virtual_key >= VK_TOP_ROW_1 && virtual_key <= VK_TOP_ROW_9)
    variants.push_back({modifiers, VK_KEYPAD_1 + (virtual_key - VK_TOP_ROW_1)});
  else if (virtual_key == VK_TOP_ROW_0)
    variants.push_back({modifiers, VK_KEYPAD_0});
  return variants;
}

} // namespace nimbrel
