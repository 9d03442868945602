#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nimbrel {

// 24 lower-case hex digits of SHA-256 over "<canonical path>|<size>|<mtime ns>", or
// over the path's own text when the file cannot be examined. Names the cache files
// made from a sound file; the content is never read. Never throws for the file.
std::string audio_cache_token(const std::filesystem::path &file_path);

// Whether `name` begins with a token of audio_cache_token's kind and "_", as the
// names of the waveform pictures and the prepared audio files do.
bool is_cache_file_name(std::string_view name);

} // namespace nimbrel
