/*
 * Writes JSON values as text and parses text into JSON values under a nesting limit. For writing,
 * Writer walks the value recursively and appends to one string, leaving strings to append_escaped
 * and numbers to append_integer and append_double. For parsing, the library's SAX parser sends its
 * events to DocumentBuilder, which counts the depth and forwards them to the library's own
 * document builder. Invalid content is thrown as InvalidDataError, so callers get a complete
 * result or an exception.
 */
#include "trial_free_app/common/json_text.h"

#include <algorithm>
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

// ASCII bytes that a JSON string holds as they are.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    // Control bytes below 0x20 and bytes from 0x80 up stay false and take the slower path in
    // append_escaped; 0x7F counts as plain.
    for (int c = 0x20; c < 0x80; ++c)
      plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

void append_escaped(std::string &out, std::string_view text) {
  out += '"';
  // Start of the run not yet copied. Bytes that need no escape only move `i`, and the run is
  // appended in one piece at the next escape or at the end. For a"b, the quote at 1 flushes "a",
  // writes its escape and restarts the run at 2.
  size_t plain_from = 0;
  const auto flush = [&](size_t until) { out.append(text, plain_from, until - plain_from); };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (kPlain.plain[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // Length 0 marks an invalid sequence. A valid one is skipped whole and stays in the current
      // run, so it is copied unchanged.
      const size_t length = utf8_sequence_length(text, i);
      if (length == 0)
        throw InvalidDataError("JSON text is not valid UTF-8");
      i += length;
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
  // The longest 64-bit value takes 20 characters, sign included. to_chars adds no terminator, so
  // the end comes from result.ptr.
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
  // from_chars accepts a leading '-' but not a '+', so a '+' is stepped over.
  std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits(sci.substr(0, e_at));
  if (digits.size() > 1)
    digits.erase(1, 1); // the decimal point
  if (negative)
    out += '-';
  // 1234.5 arrives as "1.2345e+03": digits "12345", point 4, written "1234.5". 0.00012 has digits
  // "12" and point -3, so three zeros follow "0.". 6.0 has digit "6" and point 1, and gets ".0" so
  // that it reads back as a floating-point number.
  const int point = exponent + 1; // digits before the decimal point
  if (exponent < -4 || exponent >= 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // Pads the exponent to two digits, as in 1e-05; longer ones such as 1e+100 stay as they are.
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
  // Keeps a reference to `out` and a view of `newline`, so both must outlive the writer.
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
    // Without this early return, close() would put the bracket of an empty object on a line of its
    // own in pretty form.
    if (value.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (const auto &[key, member] : value.get_ref<const Json::object_t &>()) {
      // Members sit one level deeper than their container, while close() goes back to the
      // container's own depth: at depth 0, members are indented by 2 spaces and the brace by none.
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

// The first MAX_QUOTED_CHARACTERS characters of `text` (a byte that is not UTF-8
// counts as one), followed by "..." when there was more.
std::string quoted_excerpt(std::string_view text) {
  size_t end = 0;
  // Steps by whole characters, so the cut does not split a valid UTF-8 sequence. The minimum of 1
  // keeps the loop moving past an invalid byte, whose length is 0.
  for (size_t characters = 0; end < text.size() && characters < MAX_QUOTED_CHARACTERS; ++characters)
    end += std::max<size_t>(1, utf8_sequence_length(text, end));
  if (end == text.size())
    return std::string(text);
  return std::string(text.substr(0, end)) + "...";
}

// A parse error's text with the input it quotes cut to an excerpt.
std::string parse_error_text(std::string message, const std::string &quoted) {
  const std::string excerpt = quoted_excerpt(quoted);
  // Also returns for an empty `quoted`, which find would otherwise match at every position below.
  if (excerpt.size() >= quoted.size())
    return message;
  // The search resumes after the inserted excerpt, so the replacement text is not searched again.
  for (size_t at = message.find(quoted); at != std::string::npos; at = message.find(quoted, at + excerpt.size()))
    message.replace(at, quoted.size(), excerpt);
  return message;
}

// Builds the document as the library's own parser does, but refuses nesting deeper
// than MAX_JSON_DEPTH before the document holds it, so no recursive walk over a
// parsed document (copy, comparison, writing) can run out of stack.
class DocumentBuilder {
public:
  explicit DocumentBuilder(Json &document) : dom_(document) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t &text) { return dom_.number_float(value, text); }
  bool string(Json::string_t &value) { return dom_.string(value); }
  bool binary(Json::binary_t &value) { return dom_.binary(value); }
  bool key(Json::string_t &value) { return dom_.key(value); }
  bool start_object(size_t size) { return enter() && dom_.start_object(size); }
  bool start_array(size_t size) { return enter() && dom_.start_array(size); }
  bool end_object() { return leave() && dom_.end_object(); }
  bool end_array() { return leave() && dom_.end_array(); }

  // Throwing instead of returning false ends the parse at once, so parse_json_text does not need
  // the result of sax_parse.
  template <class Exception> bool parse_error(size_t, const std::string &last_token, const Exception &error) {
    throw InvalidDataError(parse_error_text(error.what(), last_token));
  }

private:
  bool enter() {
    // Counted before the event is forwarded: 256 open containers are accepted, and the 257th
    // throws before it is added to the document.
    if (++depth_ > MAX_JSON_DEPTH)
      throw InvalidDataError("JSON nesting is deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }

  // This type lives in the library's detail namespace, which is not public interface, so check it
  // when the library is upgraded.
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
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
  Json document;
  DocumentBuilder builder(document);
  try {
    // The builder's InvalidDataError passes through the handler below unchanged; only the
    // library's own exceptions are converted there.
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception &error) {
    throw InvalidDataError(error.what());
  }
  return document;
}

Json read_json_file(const std::filesystem::path &path) { return parse_json_text(read_file_bytes(path)); }

} // namespace nimbrel
