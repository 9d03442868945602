#include "trial_free_app/common/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/utf8_text.h"

namespace nimbrel {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_escaped(std::string &out, std::string_view text) {
  out += '"';
  size_t plain_from = 0;
  const auto flush = [&](size_t until) { out.append(text, plain_from, until - plain_from); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(text, i);
      if (length == 0)
        throw InvalidDataError("JSON text is not valid UTF-8");
      i += length;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    flush(i);
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default:
      out += "\\u00";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0F];
    }
    plain_from = ++i;
  }
  flush(text.size());
  out += '"';
}

template <class Integer> void append_integer(std::string &out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_double(std::string &out, double value) {
  if (!std::isfinite(value))
    throw InvalidDataError("JSON cannot hold a number that is not finite");
  // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]x".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view sci(buffer, result.ptr - buffer);
  const bool negative = sci.front() == '-';
  if (negative)
    sci.remove_prefix(1);
  const size_t e_at = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits(sci.substr(0, e_at));
  if (digits.size() > 1)
    digits.erase(1, 1); // the decimal point
  if (negative)
    out += '-';
  const int point = exponent + 1; // digits before the decimal point
  if (exponent < -4 || exponent >= 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
      out += '0';
    append_integer(out, magnitude);
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(digits, static_cast<size_t>(point), std::string::npos);
  }
}

class Writer {
public:
  Writer(std::string &out, bool pretty, std::string_view newline) : out_(out), pretty_(pretty), newline_(newline) {}

  void write(const Json &value, int depth) {
    switch (value.type()) {
    case Json::value_t::object: write_object(value, depth); break;
    case Json::value_t::array: write_array(value, depth); break;
    case Json::value_t::string: append_escaped(out_, value.get_ref<const std::string &>()); break;
    case Json::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: append_integer(out_, value.get<int64_t>()); break;
    case Json::value_t::number_unsigned: append_integer(out_, value.get<uint64_t>()); break;
    case Json::value_t::number_float: append_double(out_, value.get<double>()); break;
    case Json::value_t::binary: throw InvalidDataError("JSON cannot hold binary data");
    case Json::value_t::null:
    case Json::value_t::discarded: out_ += "null"; break;
    }
  }

private:
  void write_object(const Json &value, int depth) {
    if (value.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto &[key, member] : value.items()) {
      separate(first, depth + 1);
      append_escaped(out_, key);
      out_ += pretty_ ? ": " : ":";
      write(member, depth + 1);
    }
    close(depth, '}');
  }

  void write_array(const Json &value, int depth) {
    if (value.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const auto &element : value) {
      separate(first, depth + 1);
      write(element, depth + 1);
    }
    close(depth, ']');
  }

  void separate(bool &first, int depth) {
    if (!first)
      out_ += ',';
    first = false;
    indent(depth);
  }

  void close(int depth, char bracket) {
    indent(depth);
    out_ += bracket;
  }

  void indent(int depth) {
    if (!pretty_)
      return;
    out_ += newline_;
    out_.append(static_cast<size_t>(depth) * 2, ' ');
  }

  std::string &out_;
  bool pretty_;
  std::string_view newline_;
};

std::string write_json(const Json &value, bool pretty, std::string_view newline) {
  std::string out;
  Writer(out, pretty, newline).write(value, 0);
  return out;
}

} // namespace

std::string json_compact(const Json &value) { return write_json(value, false, {}); }

std::string json_pretty(const Json &value, std::string_view newline) { return write_json(value, true, newline); }

std::string json_pretty(const Json &value) { return json_pretty(value, platform_newline()); }

std::string format_double(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

Json parse_json_text(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception &error) {
    throw InvalidDataError(error.what());
  }
}

Json read_json_file(const std::filesystem::path &path) { return parse_json_text(read_file_bytes(path)); }

} // namespace nimbrel
