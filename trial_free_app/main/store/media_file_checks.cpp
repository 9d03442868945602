/*
 * Judges from a file's own bytes whether a WAV or PNG is usable. The two signature tests share one
 * helper that reads the leading bytes. The deeper WAV test first requires the signature test to
 * pass, then walks the RIFF chunks until it meets the sample data.
 */
#include "trial_free_app/main/store/media_file_checks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// Up to `count` bytes from the start of the file; empty when it cannot be read.
std::string leading_bytes(const fs::path &path, size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  // A file shorter than `count` sets failbit but not badbit, so the bytes it did have are kept.
  bytes.resize(file.bad() ? 0 : static_cast<size_t>(file.gcount()));
  return bytes;
}

// Chunks looked at before the "data" chunk, so a hostile file cannot keep the walk going.
constexpr int MAX_WAV_CHUNKS = 64;

uint32_t little_endian(const char *bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

} // namespace

bool wav_holds_audio(const fs::path &file_path) {
  if (!is_usable_wav_file(file_path))
    return false;
  std::error_code error;
  const uintmax_t size = fs::file_size(file_path, error);
  std::ifstream file(file_path, std::ios::binary);
  uint32_t frame_bytes = 1;
  // The first chunk follows the 12-byte RIFF/WAVE header.
  uintmax_t at = 12;
  char header[16];
  for (int chunk = 0; !error && file && chunk < MAX_WAV_CHUNKS && at + 8 <= size; ++chunk) {
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(header, 8))
      return false;
    const uint32_t chunk_size = little_endian(header + 4, 4);
    // Copied out now, because the "fmt " read below reuses `header`.
    const std::string id(header, 4);
    // The declared size is capped by the bytes left in the file; the loop condition keeps that
    // subtraction from wrapping. With 4-byte frames, 3 bytes present give false.
    if (id == "data")
      return std::min<uintmax_t>(chunk_size, size - at - 8) >= frame_bytes;
    if (id == "fmt " && chunk_size >= 16 && file.read(header, 16))
      frame_bytes = std::max<uint32_t>(1, little_endian(header + 12, 2));
    // Chunks are padded to an even length: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5 +
    // 1 = 26.
    at += 8 + static_cast<uintmax_t>(chunk_size) + (chunk_size % 2);
  }
  return false;
}

bool is_usable_wav_file(const fs::path &file_path) {
  if (!is_existing_file(file_path))
    return false;
  std::error_code error;
  const auto size = fs::file_size(file_path, error);
  if (error || size <= 44)
    return false;
  const std::string header = leading_bytes(file_path, 12);
  return header.size() == 12 && header.compare(0, 4, "RIFF") == 0 && header.compare(8, 4, "WAVE") == 0;
}

bool is_png_file(const fs::path &file_path) {
  static const std::string signature("\x89PNG\r\n\x1a\n", 8);
  return is_existing_file(file_path) && leading_bytes(file_path, signature.size()) == signature;
}

} // namespace nimbrel
