#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "trial_free_app/common/ordered_members.h"

namespace nimbrel {

// The document model of every JSON file: members keep their order, integers and
// floating-point numbers stay apart.
using Json = nlohmann::basic_json<OrderedMembers>;

// The deepest nesting of arrays and objects that reading accepts.
inline constexpr int MAX_JSON_DEPTH = 256;
// The most characters of its input that an error text quotes.
inline constexpr size_t MAX_QUOTED_CHARACTERS = 200;

// Compact: "," and ":" with no white space. Pretty: indent of 2, ": " after keys,
// "," at line ends, "{}" and "[]" for empty containers, no final line break.
// Non-ASCII text is written as itself; only '"', '\' and control characters are
// escaped. Floating-point numbers use the shortest text that reads back the same.
// Throws InvalidDataError for text that is not UTF-8 or a number that is not finite.
std::string json_compact(const Json &value);
std::string json_pretty(const Json &value, std::string_view newline);
// Pretty with the platform's line break (CR LF on Windows, LF elsewhere).
std::string json_pretty(const Json &value);
// Pretty, into `text`, replacing what it held but keeping its storage: a caller that
// writes documents of like size again and again reuses one buffer. On failure `text`
// holds part of the document.
void write_json_pretty(const Json &value, std::string_view newline, std::string &text);

// Shortest text that reads back as the same double, always with a fraction or an
// exponent: -6.0, 0.25, 1e-05, 1e+16, 1000000000000000.0.
std::string format_double(double value);

// Parses UTF-8 JSON text, accepting a leading byte-order mark. Any failure is an
// InvalidDataError, nesting deeper than MAX_JSON_DEPTH included; its text quotes at
// most MAX_QUOTED_CHARACTERS characters of the input.
Json parse_json_text(std::string_view text);
// Reads and parses a file: FileSystemError when it cannot be read, else as above.
Json read_json_file(const std::filesystem::path &path);

} // namespace nimbrel
