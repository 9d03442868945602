#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// What an error message quotes of ffmpeg's standard error: the bytes decoded as
// UTF-8 with every ill-formed byte dropped, white space trimmed at both ends, cut to
// the first 1000 characters.
std::string ffmpeg_error_detail(std::string_view standard_error);

} // namespace nimbrel
