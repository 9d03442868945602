#include "trial_free_app/main/store/ffmpeg_error_detail.h"

#include <QString>

namespace nimbrel {
namespace {

constexpr size_t DETAIL_CHARACTERS = 1000;

// Length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there does not
// begin one.
size_t well_formed_length(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
  return length;
}

std::string without_ill_formed_bytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = well_formed_length(bytes, at);
    text.append(bytes.substr(at, length));
    at += length == 0 ? 1 : length;
  }
  return text;
}

} // namespace

std::string ffmpeg_error_detail(std::string_view standard_error) {
  std::string text = QString::fromStdString(without_ill_formed_bytes(standard_error)).trimmed().toStdString();
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const bool starts_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts_character && characters++ == DETAIL_CHARACTERS) {
      text.resize(at);
      break;
    }
  }
  return text;
}

} // namespace nimbrel
