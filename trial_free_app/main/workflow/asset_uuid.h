#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// 32 lowercase hexadecimal digits of a new random (version 4) UUID.
std::string random_uuid_hex();

// 32 lowercase hexadecimal digits of the name-based (version 5, SHA-1) UUID of the
// UTF-8 bytes of `name` in the URL namespace.
std::string url_uuid5_hex(std::string_view name);

} // namespace nimbrel
