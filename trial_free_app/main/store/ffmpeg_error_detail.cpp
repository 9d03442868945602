/*
 * Shortens ffmpeg's error output for a message: invalid bytes go first, then outer white space,
 * then everything past the character limit.
 */
#include "trial_free_app/main/store/ffmpeg_error_detail.h"

#include <QString>

#include "trial_free_app/common/utf8_text.h"

namespace nimbrel {
namespace {

constexpr size_t DETAIL_CHARACTERS = 1000;

std::string without_ill_formed_bytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = utf8_sequence_length(bytes, at);
    text.append(bytes.substr(at, length));
    // A length of 0 marks an ill-formed byte: nothing was appended, and stepping one byte keeps
    // the loop moving.
    at += length == 0 ? 1 : length;
  }
  return text;
}

} // namespace

std::string ffmpeg_error_detail(std::string_view standard_error) {
  std::string text = QString::fromStdString(without_ill_formed_bytes(standard_error)).trimmed().toStdString();
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls before character 1001 and
    // never splits one.
    const bool starts_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts_character && characters++ == DETAIL_CHARACTERS) {
      text.resize(at);
      break;
    }
  }
  return text;
}

} // namespace nimbrel
