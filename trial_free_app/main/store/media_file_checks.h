#pragma once

#include <filesystem>

// Whether a media file that ffmpeg made counts as present and complete. Both read
// only the first bytes of the file and never throw: any file-system error gives false.
namespace nimbrel {

// A regular file of more than 44 bytes with "RIFF" at offset 0 and "WAVE" at offset 8.
bool is_usable_wav_file(const std::filesystem::path &file_path);

// A usable WAV file (above) whose "data" chunk holds at least one whole sample frame
// (the "fmt " chunk's block size, 1 byte without one) present in the file. A cut to a
// range past the end of the sound gives a file with headers only.
bool wav_holds_audio(const std::filesystem::path &file_path);

// A regular file that begins with the PNG signature.
bool is_png_file(const std::filesystem::path &file_path);

} // namespace nimbrel
