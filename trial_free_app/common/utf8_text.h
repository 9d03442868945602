#pragma once

#include <cstddef>
#include <string_view>

namespace nimbrel {

// Length of the well-formed UTF-8 sequence that starts at text[at], or 0 when the
// bytes there are not one (overlong forms, surrogates and code points above U+10FFFF
// are not).
size_t utf8_sequence_length(std::string_view text, size_t at);

} // namespace nimbrel
