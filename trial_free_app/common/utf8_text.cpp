/*
 * Checks one UTF-8 sequence by its lead byte, its continuation bytes and the code point they form,
 * and returns only its length, so a caller can step through a text but has to handle 0 itself.
 */
#include "trial_free_app/common/utf8_text.h"

#include <cstdint>

namespace nimbrel {

size_t utf8_sequence_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // `at` must lie inside the text, as this byte is read before any bounds check.
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t code = 0;
  if (lead < 0x80)
    return 1;
  // C0 and C1 could only start overlong forms, so two-byte sequences need no such check below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size())
    return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    // E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return (overlong || surrogate || code > 0x10FFFF) ? 0 : length;
}

} // namespace nimbrel
