#pragma once

#include <filesystem>
#include <string>

namespace nimbrel {

// 24 lower-case hex digits of SHA-256 over "<canonical path>|<size>|<mtime ns>", or
// over the path's own text when the file cannot be examined. Names the cache files
// made from a sound file; the content is never read. Never throws for the file.
std::string audio_cache_token(const std::filesystem::path &file_path);

} // namespace nimbrel
