#include "trial_free_app/main/store/media_file_checks.h"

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
  bytes.resize(file.bad() ? 0 : static_cast<size_t>(file.gcount()));
  return bytes;
}

} // namespace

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
