/*
 * Checks the pure functions that turn shortcut text into key codes, with no hotkey or window
 * involved. Text is first reduced to one chord in portable form; the Windows and macOS parsers
 * then turn a chord into modifier bits and a key code, or into nothing when their platform's table
 * lacks the key. On Windows a digit is finally widened to its keypad twin.
 */
#include <gtest/gtest.h>

#include <QKeySequence>

#include "tests/shortcut/hotkey_fakes.h"
#include "trial_free_app/main/shortcut/mac_hotkey_keys.h"
#include "trial_free_app/main/shortcut/windows_hotkey_keys.h"

namespace nimbrel {
namespace {

using Binding = std::optional<HotkeyBinding>;

// The result is trimmed, put into Qt's order of Meta, Ctrl, Alt, Shift, and cut after the first
// chord. Text that names no complete chord, such as "Ctrl+" or two keys joined by plus signs,
// gives an empty string rather than a partial one.
TEST(ShortcutText, NormalizeKeepsTheFirstChordInPortableForm) {
  const std::pair<QString, QString> cases[] = {
      {QString(), ""},
      {"", ""},
      {"   \t ", ""},
      {"  Ctrl+Alt+1  ", "Ctrl+Alt+1"},
      {"Ctrl+Alt+1, Ctrl+B", "Ctrl+Alt+1"},
      {"alt+ctrl+1", "Ctrl+Alt+1"},
      {"Shift+Meta+Alt+Ctrl+A", "Meta+Ctrl+Alt+Shift+A"},
      {"Ctrl+Num+5", "Ctrl+Num+5"},
      {"foo", ""},
      {"Ctrl+", ""},
      {"Ctrl+Alt+Shift+1+2", ""},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(normalize_hotkey_sequence_text(text), expected) << text.toStdString();
}

// Texts are built from chords so that the case says which key it means.
QString chord(QKeyCombination combination) { return QKeySequence(combination).toString(QKeySequence::PortableText); }

// Both parsers read the same text, and nullopt means that the key is refused. Windows adds Alt 1,
// Ctrl 2, Shift 4 and Meta 8, so all four give 15. The Mac bits are Shift 0x20000, Ctrl 0x40000,
// Alt 0x80000 and Meta 0x100000, which sum to 0x1E0000.
TEST(ShortcutText, BothParsersOnTheEdgeChords) {
  struct Case {
    const char *name;
    QString text;
    Binding windows;
    Binding mac;
  };
  // The function key rows mark both limits: F20 is the last one for the Mac, F24 the last for
  // Windows. A keypad 5 yields the code of the plain digit, and Return and Enter share one code.
  const Case cases[] = {
      {"default", "Ctrl+Alt+1", HotkeyBinding{3, 0x31}, HotkeyBinding{0xC0000, 18}},
      {"bare F5", chord(Qt::Key_F5), HotkeyBinding{0, 0x74}, HotkeyBinding{0, 96}},
      {"Meta F13", chord(Qt::MetaModifier | Qt::Key_F13), HotkeyBinding{8, 0x7C}, HotkeyBinding{0x100000, 105}},
      {"Shift F24", chord(Qt::ShiftModifier | Qt::Key_F24), HotkeyBinding{4, 0x87}, std::nullopt},
      {"Ctrl PageUp", chord(Qt::ControlModifier | Qt::Key_PageUp), HotkeyBinding{2, 0x21}, std::nullopt},
      {"Ctrl keypad 5", chord(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_5), HotkeyBinding{2, 0x35},
       HotkeyBinding{0x40000, 23}},
      {"Return", chord(Qt::Key_Return), HotkeyBinding{0, 0x0D}, HotkeyBinding{0, 36}},
      {"Enter", chord(Qt::Key_Enter), HotkeyBinding{0, 0x0D}, HotkeyBinding{0, 36}},
      {"all four", chord(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_Z),
       HotkeyBinding{15, 0x5A}, HotkeyBinding{0x1E0000, 6}},
      {"Delete", chord(Qt::Key_Delete), HotkeyBinding{0, 0x2E}, std::nullopt},
      {"F20", chord(Qt::Key_F20), HotkeyBinding{0, 0x83}, HotkeyBinding{0, 90}},
      {"F21", chord(Qt::Key_F21), HotkeyBinding{0, 0x84}, std::nullopt},
      {"F25", chord(Qt::Key_F25), std::nullopt, std::nullopt},
      {"minus", chord(Qt::ControlModifier | Qt::Key_Minus), std::nullopt, std::nullopt},
      {"keypad plus", chord(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus), std::nullopt, std::nullopt},
      {"Print", chord(Qt::ShiftModifier | Qt::Key_Print), std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
      {"two chords", "Ctrl+Alt+1, Ctrl+B", HotkeyBinding{3, 0x31}, HotkeyBinding{0xC0000, 18}},
      {"not a key", "Ctrl+Foo", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(parse_windows_hotkey(c.text), c.windows) << c.name;
    EXPECT_EQ(parse_mac_hotkey(c.text), c.mac) << c.name;
  }
}

TEST(ShortcutText, EveryLetterDigitAndFunctionKeyHasItsWindowsCode) {
  // Letters, digits and function keys run without gaps, so the code follows from the distance to
  // the first key: Z is 0x41 + 25 = 0x5A and F24 is 0x70 + 23 = 0x87.
  for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
    EXPECT_EQ(qt_key_to_windows_vk(key), 0x41u + (key - Qt::Key_A));
  for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
    EXPECT_EQ(qt_key_to_windows_vk(key), 0x30u + (key - Qt::Key_0));
  for (int key = Qt::Key_F1; key <= Qt::Key_F24; ++key)
    EXPECT_EQ(qt_key_to_windows_vk(key), 0x70u + (key - Qt::Key_F1));
  // These keys follow no common formula, so each code is written out.
  const std::pair<int, uint32_t> special[] = {
      {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
      {Qt::Key_Space, 32},    {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},   {Qt::Key_Home, 36},     {Qt::Key_Left, 37},
      {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},  {Qt::Key_Insert, 45}};
  for (const auto &[key, code] : special)
    EXPECT_EQ(qt_key_to_windows_vk(key), code) << key;
  // Keys without an entry must give no value; a code of 0 would look like a real result.
  for (int key : {Qt::Key_ScrollLock, Qt::Key_NumLock, Qt::Key_Menu, Qt::Key_VolumeUp, Qt::Key_Comma})
    EXPECT_EQ(qt_key_to_windows_vk(key), std::nullopt) << key;
}

TEST(ShortcutText, TheMacTablesHoldTheAnsiCodes) {
  // Mac codes follow the place on the keyboard, not the alphabet: A is 0 but B is 11. Since 0 is a
  // valid code, a caller must test whether a value is present, not whether it is nonzero.
  const std::pair<int, uint32_t> rows[] = {
      {Qt::Key_A, 0},    {Qt::Key_B, 11},     {Qt::Key_I, 34},         {Qt::Key_M, 46},      {Qt::Key_Q, 12},
      {Qt::Key_Z, 6},    {Qt::Key_0, 29},     {Qt::Key_5, 23},         {Qt::Key_6, 22},      {Qt::Key_9, 25},
      {Qt::Key_Tab, 48}, {Qt::Key_Space, 49}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Left, 123},
      {Qt::Key_Up, 126}, {Qt::Key_F1, 122},   {Qt::Key_F4, 118},       {Qt::Key_F17, 64},    {Qt::Key_F19, 80}};
  for (const auto &[key, code] : rows)
    EXPECT_EQ(qt_key_to_mac_keycode(key), code) << key;
  // Windows has codes for these keys, but the Mac table leaves them out.
  for (int key : {Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Pause,
                  Qt::Key_CapsLock, Qt::Key_F24})
    EXPECT_EQ(qt_key_to_mac_keycode(key), std::nullopt) << key;
}

TEST(ShortcutText, DigitsGainTheirKeypadTwin) {
  using List = std::vector<HotkeyBinding>;
  // The chord itself comes first, then the twin 0x30 higher with the same modifiers: 0x31 becomes
  // 0x61.
  EXPECT_EQ(expand_windows_hotkey_variants(3, 0x31), (List{{3, 0x31}, {3, 0x61}}));
  EXPECT_EQ(expand_windows_hotkey_variants(2, 0x39), (List{{2, 0x39}, {2, 0x69}}));
  EXPECT_EQ(expand_windows_hotkey_variants(2, 0x30), (List{{2, 0x30}, {2, 0x60}}));
  EXPECT_EQ(expand_windows_hotkey_variants(2, 0x35), (List{{2, 0x35}, {2, 0x65}}));
  // A letter has no twin, and a code already on the keypad does not gain the plain digit in
  // return.
  EXPECT_EQ(expand_windows_hotkey_variants(2, 0x41), (List{{2, 0x41}}));
  EXPECT_EQ(expand_windows_hotkey_variants(0, 0x61), (List{{0, 0x61}}));
}

} // namespace
} // namespace nimbrel
