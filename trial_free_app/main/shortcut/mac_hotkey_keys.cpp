/*
 * Turns shortcut text into the modifier flags and key code that the macOS binding keeps. The chord
 * itself is read by parse_hotkey_chord, which is given a key lookup and four event-flag bits. The
 * lookup scans two constant tables and holds no state. A key in neither table gives nullopt, and
 * that makes the whole parse fail.
 */
#include "trial_free_app/main/shortcut/mac_hotkey_keys.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "trial_free_app/main/core/constants.h"

namespace nimbrel {
namespace {

using KeyRow = std::pair<int, uint32_t>;

// Zero is a real code here (the A key), so a missing key has to be nullopt and never 0. Return and
// Enter share 36, so a binding cannot tell them apart.
constexpr KeyRow MAC_KEYCODES[] = {
    {Qt::Key_A, 0},          {Qt::Key_B, 11},      {Qt::Key_C, 8},      {Qt::Key_D, 2},       {Qt::Key_E, 14},
    {Qt::Key_F, 3},          {Qt::Key_G, 5},       {Qt::Key_H, 4},      {Qt::Key_I, 34},      {Qt::Key_J, 38},
    {Qt::Key_K, 40},         {Qt::Key_L, 37},      {Qt::Key_M, 46},     {Qt::Key_N, 45},      {Qt::Key_O, 31},
    {Qt::Key_P, 35},         {Qt::Key_Q, 12},      {Qt::Key_R, 15},     {Qt::Key_S, 1},       {Qt::Key_T, 17},
    {Qt::Key_U, 32},         {Qt::Key_V, 9},       {Qt::Key_W, 13},     {Qt::Key_X, 7},       {Qt::Key_Y, 16},
    {Qt::Key_Z, 6},          {Qt::Key_0, 29},      {Qt::Key_1, 18},     {Qt::Key_2, 19},      {Qt::Key_3, 20},
    {Qt::Key_4, 21},         {Qt::Key_5, 23},      {Qt::Key_6, 22},     {Qt::Key_7, 26},      {Qt::Key_8, 28},
    {Qt::Key_9, 25},         {Qt::Key_Return, 36}, {Qt::Key_Enter, 36}, {Qt::Key_Tab, 48},    {Qt::Key_Space, 49},
    {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},
};

// The codes follow no numeric order (F1 is 122, F2 is 120, F3 is 99), so they cannot be computed
// from the key.
constexpr KeyRow FUNCTION_KEYCODES[] = {
    {Qt::Key_F1, 122},  {Qt::Key_F2, 120},  {Qt::Key_F3, 99},   {Qt::Key_F4, 118},  {Qt::Key_F5, 96},
    {Qt::Key_F6, 97},   {Qt::Key_F7, 98},   {Qt::Key_F8, 100},  {Qt::Key_F9, 101},  {Qt::Key_F10, 109},
    {Qt::Key_F11, 103}, {Qt::Key_F12, 111}, {Qt::Key_F13, 105}, {Qt::Key_F14, 107}, {Qt::Key_F15, 113},
    {Qt::Key_F16, 106}, {Qt::Key_F17, 64},  {Qt::Key_F18, 79},  {Qt::Key_F19, 80},  {Qt::Key_F20, 90},
};

template <std::size_t N> std::optional<uint32_t> look_up(const KeyRow (&table)[N], int key_value) {
  const auto *row = std::find_if(std::begin(table), std::end(table),
                                 [key_value](const KeyRow &entry) { return entry.first == key_value; });
  if (row == std::end(table))
    return std::nullopt;
  return row->second;
}

} // namespace

std::optional<uint32_t> qt_key_to_mac_keycode(int key_value) {
  // This tests whether a row was found, not the code's value: Key_A yields an optional holding 0,
  // which is returned.
  if (auto code = look_up(MAC_KEYCODES, key_value))
    return code;
  return look_up(FUNCTION_KEYCODES, key_value);
}

std::optional<HotkeyBinding> parse_mac_hotkey(const QString &sequence_text) {
  // The bits are matched by position to control, alt, shift and meta; swapping two would still
  // compile but bind another chord.
  return parse_hotkey_chord(sequence_text, &qt_key_to_mac_keycode,
                            {MAC_MODIFIER_CONTROL, MAC_MODIFIER_ALTERNATE, MAC_MODIFIER_SHIFT, MAC_MODIFIER_COMMAND});
}

} // namespace nimbrel
