#pragma once

#include <filesystem>

// Whether a media file that ffmpeg made counts as present and complete. Both read
// only the first bytes of the file and never throw: any file-system error gives false.
namespace nimbrel {

// A regular file of more than 44 bytes with "RIFF" at offset 0 and "WAVE" at offset 8.
bool is_usable_wav_file(const std::filesystem::path &file_path);

// A regular file that begins with the PNG signature.
bool is_png_file(const std::filesystem::path &file_path);

} // namespace nimbrel
