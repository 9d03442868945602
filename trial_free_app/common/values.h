#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "trial_free_app/common/json_text.h"

// The reading rules for stored, received and passed values, written once.
namespace nimbrel {

// The member `key` of an object, or nullptr when absent or `object` is no object.
const Json *member(const Json &object, std::string_view key);

// Empty: absent (nullptr), null, false, zero, empty text, empty array or object.
bool is_set(const Json *value);
inline bool is_set(const Json &value) { return is_set(&value); }

// Text form: empty gives ""; text unchanged; an integer in decimal; a floating-point
// number in its shortest form (5.0); any other value as compact JSON.
std::string text_form(const Json *value);
inline std::string text_form(const Json &value) { return text_form(&value); }

// Leading and trailing ASCII white space removed.
std::string_view trimmed(std::string_view text);
std::string lower_ascii(std::string_view text);
// Whether `text` begins, or ends, with `part` (as C++20's string_view members).
bool starts_with(std::string_view text, std::string_view part);
bool ends_with(std::string_view text, std::string_view part);

// An optionally signed whole decimal number with white space around it ("  -7 ").
// Saturates instead of overflowing.
std::optional<int64_t> parse_whole_decimal(std::string_view text);
// A finite decimal number with white space around it ("1.5", "-2e3", " 7 ").
std::optional<double> parse_decimal_number(std::string_view text);

// Truncation toward zero, saturating at the int64 range; nullopt for NaN.
std::optional<int64_t> truncate_to_integer(double value);

// Read as an integer: an integer unchanged, a floating-point number truncated toward
// zero, true as 1, text holding a whole decimal number as that number, an empty
// value as `when_empty`. nullopt when the value has no such reading.
std::optional<int64_t> read_integer(const Json *value, std::optional<int64_t> when_empty = 0);
inline std::optional<int64_t> read_integer(const Json &value) { return read_integer(&value); }

// Read as a number: numbers as they are, true as 1, false as 0, text holding a
// decimal number by its value. nullopt for anything else (null, arrays, objects).
std::optional<double> read_number(const Json *value);
inline std::optional<double> read_number(const Json &value) { return read_number(&value); }

// Nearest whole number, ties to even, on the exact value.
double round_half_even(double value);
// Nearest tenth, ties to even on the exact value (0.25 gives 0.2, 2.46 gives 2.5).
double round_to_tenth(double value);

} // namespace nimbrel
