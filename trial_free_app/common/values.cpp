/*
 * Reads loosely typed JSON values and user text as strings, integers and floating-point numbers,
 * and holds the small text and rounding helpers this needs. Text is trimmed, checked against a
 * strict grammar and only then handed to the C conversion functions, which accept more than is
 * wanted here. Failure is reported as nullopt or a null pointer. Integers out of range are clamped
 * to the limits of int64_t.
 */
#include "trial_free_app/common/values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#ifdef _WIN32
#include <locale.h>
#elif defined(__APPLE__)
#include <xlocale.h>
#endif

namespace nimbrel {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional sign in front.
bool is_signed_digits(std::string_view text) {
  // Only one sign is removed, so "+-5" fails at the digit check.
  if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    text.remove_prefix(1);
  if (text.empty())
    return false;
  for (char c : text)
    if (!is_digit(c))
      return false;
  return true;
}

// [sign] digits [. digits] [e [sign] digits], with at least one mantissa digit.
bool is_decimal_number(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && is_digit(text[i]))
      ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // "5." and ".5" pass, while "." and "e5" stop here.
  if (mantissa == 0)
    return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    if (digits() == 0)
      return false;
  }
  // Whatever is left over refuses the whole text, as in "1.5x".
  return i == text.size();
}

// strtod in the C locale: the application object sets the user's locale, whose
// decimal separator may not be a full stop. Underflow gives zero, overflow infinity.
double c_locale_strtod(const std::string &text) {
#ifdef _WIN32
  static const _locale_t c_locale = _create_locale(LC_NUMERIC, "C");
  return _strtod_l(text.c_str(), nullptr, c_locale);
#else
  // Created on the first call and kept for the life of the process, so later calls don't pay for a
  // new locale.
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return strtod_l(text.c_str(), nullptr, c_locale);
#endif
}

} // namespace

// The result points into the object, so it must not be used after the object is destroyed or that
// member is removed.
const Json *member(const Json &object, std::string_view key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Null, false, zero and empty strings, arrays and objects count as not set. The string "0" is set,
// because only its length matters.
bool is_set(const Json *value) {
  if (value == nullptr)
    return false;
  switch (value->type()) {
  case Json::value_t::null: return false;
  case Json::value_t::boolean: return value->get<bool>();
  case Json::value_t::number_integer: return value->get<int64_t>() != 0;
  case Json::value_t::number_unsigned: return value->get<uint64_t>() != 0;
  case Json::value_t::number_float: return value->get<double>() != 0.0;
  case Json::value_t::string: return !value->get_ref<const std::string &>().empty();
  case Json::value_t::array:
  case Json::value_t::object: return !value->empty();
  default: return true;
  }
}

// A value that is not set gives the empty text, so 0 and false don't appear as "0" and "false".
// Strings come back without JSON quotes.
std::string text_form(const Json *value) {
  if (!is_set(value))
    return {};
  if (value->is_string())
    return value->get<std::string>();
  return json_compact(*value);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  // Bytes outside A to Z stay as they are, which leaves multi-byte UTF-8 sequences intact.
  for (char &c : lowered)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// substr stops at the end of a shorter text, which then compares unequal.
bool starts_with(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

bool ends_with(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

std::optional<int64_t> parse_whole_decimal(std::string_view text) {
  const std::string digits(trimmed(text));
  // strtoll alone would give 0 for text without digits and ignore trailing characters.
  if (!is_signed_digits(digits))
    return std::nullopt;
  return static_cast<int64_t>(std::strtoll(digits.c_str(), nullptr, 10)); // saturates on overflow
}

std::optional<double> parse_decimal_number(std::string_view text) {
  const std::string number(trimmed(text));
  // Keeps out the hexadecimal, "inf" and "nan" forms that strtod accepts.
  if (!is_decimal_number(number))
    return std::nullopt;
  const double value = c_locale_strtod(number);
  // A well-formed number can still overflow: "1e999" becomes infinity and is refused.
  if (!std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int64_t> truncate_to_integer(double value) {
  if (std::isnan(value))
    return std::nullopt;
  // The largest int64_t, 2^63 - 1, has no exact double, so the upper test uses 2^63 with >=. The
  // lower limit -2^63 is exact and fits, hence the plain <. Infinities are clamped by the same
  // tests.
  constexpr double limit = 9223372036854775808.0; // 2^63
  if (value >= limit)
    return std::numeric_limits<int64_t>::max();
  if (value < -limit)
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(value));
}

// The fallback also replaces 0 and false, since is_set decides what is empty. The string "0" is
// set and gives 0, and a string that is not a whole number gives nullopt, not the fallback.
std::optional<int64_t> read_integer(const Json *value, std::optional<int64_t> when_empty) {
  if (!is_set(value))
    return when_empty;
  switch (value->type()) {
  // Only true gets this far, because false is not set.
  case Json::value_t::boolean: return 1;
  case Json::value_t::number_integer: return value->get<int64_t>();
  case Json::value_t::number_unsigned: {
    const uint64_t number = value->get<uint64_t>();
    const auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Clamped before the cast, which could otherwise turn a large value negative.
    return static_cast<int64_t>(number > max ? max : number);
  }
  case Json::value_t::number_float: return truncate_to_integer(value->get<double>());
  case Json::value_t::string: return parse_whole_decimal(value->get_ref<const std::string &>());
  default: return std::nullopt;
  }
}

// Unlike read_integer, this doesn't ask is_set, so 0 and false give 0.0. An empty string gives
// nullopt, as it has no digits.
std::optional<double> read_number(const Json *value) {
  if (value == nullptr)
    return std::nullopt;
  switch (value->type()) {
  case Json::value_t::boolean: return value->get<bool>() ? 1.0 : 0.0;
  case Json::value_t::number_integer:
  case Json::value_t::number_unsigned:
  case Json::value_t::number_float: return value->get<double>();
  case Json::value_t::string: return parse_decimal_number(value->get_ref<const std::string &>());
  default: return std::nullopt;
  }
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
double round_half_even(double value) { return std::nearbyint(value); }

// Multiplying by ten first could round twice: 0.35 is stored slightly below that value and gives
// 0.3 here, though 0.35 * 10 comes out as 3.5. The tie 0.25 gives 0.2.
double round_to_tenth(double value) {
  if (!std::isfinite(value))
    return value;
  // Fixed notation with one decimal rounds the exact binary value, ties to even;
  // reading it back gives the double nearest to that tenth.
  char buffer[400];
  // The largest double has 309 digits before the point, so with sign, point and one decimal it
  // fits the buffer.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  double rounded = value;
  std::from_chars(buffer, written.ptr, rounded);
  return rounded;
}

} // namespace nimbrel
