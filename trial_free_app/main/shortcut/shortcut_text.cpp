/*
 * Reduces shortcut text to its first chord and turns that chord into a platform's modifier bits
 * and key code. Parsing normalizes its input first, so callers may pass raw text.
 */
#include "trial_free_app/main/shortcut/shortcut_text.h"

#include <QKeySequence>

namespace nimbrel {

QString normalize_hotkey_sequence_text(const QString &sequence_text) {
  const QString text = sequence_text.trimmed();
  if (text.isEmpty())
    return QString("");
  const QKeySequence sequence(text);
  if (sequence.count() <= 0)
    return QString("");
  // "Ctrl+K, Ctrl+C" becomes "Ctrl+K".
  return QKeySequence(sequence[0]).toString(QKeySequence::PortableText).trimmed();
}

std::optional<HotkeyBinding> parse_hotkey_chord(const QString &sequence_text,
                                                std::optional<uint32_t> (*key_code)(int key_value),
                                                const HotkeyModifierBits &bits) {
  const QString normalized = normalize_hotkey_sequence_text(sequence_text);
  if (normalized.isEmpty())
    return std::nullopt;
  // Normalized text that is not empty holds a chord, so index 0 is valid.
  const QKeyCombination combination = QKeySequence(normalized)[0];
  const std::optional<uint32_t> code = key_code(static_cast<int>(combination.key()));
  if (!code)
    return std::nullopt;
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  uint64_t flags = 0;
  if (modifiers.testFlag(Qt::ControlModifier))
    flags |= bits.control;
  if (modifiers.testFlag(Qt::AltModifier))
    flags |= bits.alt;
  if (modifiers.testFlag(Qt::ShiftModifier))
    flags |= bits.shift;
  if (modifiers.testFlag(Qt::MetaModifier))
    flags |= bits.meta;
  // With the macOS lookup, "Ctrl+Alt+1" gives the control and alt bits joined, and key 18. A chord
  // without modifiers is accepted with flags 0.
  return HotkeyBinding{flags, *code};
}

} // namespace nimbrel
