#include "trial_free_app/common/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/json_teardown.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/utf8_text.h"

namespace nimbrel {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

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
constexpr PlainBytes PLAIN_BYTES;

// Whether any of the eight bytes of `word` is not plain: a quotation mark, a
// backslash, a control character or a byte of a multi-byte character.
constexpr bool holds_other_than_plain(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t high = 0x8080808080808080ULL;
  const uint64_t quote = word ^ (ones * '"');
  const uint64_t backslash = word ^ (ones * '\\');
  // (x - ones) & ~x has its high bit set in some byte exactly when a byte of x is zero;
  // (word - 0x20 * ones) & ~word likewise when a byte of word is below 0x20.
  const uint64_t flags =
      word | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word);
  return (flags & high) != 0;
}

// The first byte from `at` on that is not plain, or `end`: eight bytes at a time
// through the plain runs of paths and names, the last few padded with plain bytes.
const char *next_other_than_plain(const char *at, const char *end) {
  uint64_t word = 0;
  for (; end - at >= 8; at += 8) {
    std::memcpy(&word, at, sizeof word);
    if (holds_other_than_plain(word))
      break;
  }
  if (end - at < 8) {
    word = 0x6161616161616161ULL; // "aaaaaaaa"
    std::memcpy(&word, at, static_cast<size_t>(end - at));
    if (!holds_other_than_plain(word))
      return end;
  }
  while (PLAIN_BYTES.plain[static_cast<unsigned char>(*at)])
    ++at;
  return at;
}

// Appends to a string through a buffer on the stack: short pieces are copied there
// and reach the string in large blocks, so the string is neither filled in advance
// nor grown in many small steps, and a string that a caller reuses keeps its storage.
class Output {
public:
  explicit Output(std::string &text) : text_(text) {}
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  void put(char c) {
    if (at_ == std::end(block_))
      flush();
    *at_++ = c;
  }
  void put(const char *begin, const char *end) {
    const size_t count = static_cast<size_t>(end - begin);
    if (static_cast<size_t>(std::end(block_) - at_) < count) {
      flush();
      if (count > sizeof block_) {
        text_.append(begin, count);
        return;
      }
    }
    std::memcpy(at_, begin, count);
    at_ += count;
  }
  void put(std::string_view piece) { put(piece.data(), piece.data() + piece.size()); }
  // Moves what the buffer holds into the string: the text is whole only after this.
  void flush() {
    text_.append(block_, static_cast<size_t>(at_ - block_));
    at_ = block_;
  }

private:
  std::string &text_;
  char block_[16384];
  char *at_ = block_;
};

// The JSON escape of one byte that is neither plain nor part of a multi-byte character.
void append_escape(Output &out, unsigned char c) {
  switch (c) {
  case '"': out.put("\\\""); break;
  case '\\': out.put("\\\\"); break;
  case '\n': out.put("\\n"); break;
  case '\r': out.put("\\r"); break;
  case '\t': out.put("\\t"); break;
  case '\b': out.put("\\b"); break;
  case '\f': out.put("\\f"); break;
  default: {
    const char escape[] = {'\\', 'u', '0', '0', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 0x0F]};
    out.put(std::string_view(escape, sizeof escape));
  }
  }
}

// Appends `text` quoted: plain runs and well-formed multi-byte characters as they
// are, in one piece up to the next byte that needs an escape.
void append_escaped(Output &out, std::string_view text) {
  out.put('"');
  const char *at = text.data();
  const char *const end = at + text.size();
  const char *plain_from = at;
  while ((at = next_other_than_plain(at, end)) != end) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(text, static_cast<size_t>(at - text.data()));
      if (length == 0)
        throw InvalidDataError("JSON text is not valid UTF-8");
      at += length;
      continue;
    }
    out.put(plain_from, at);
    append_escape(out, c);
    plain_from = ++at;
  }
  out.put(plain_from, end);
  out.put('"');
}

template <class Integer> void append_integer(Output &out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.put(buffer, result.ptr);
}

// Lays out the shortest round-trip digits of a finite double as a decimal number with
// a fraction (-6.0, 0.25, 1000000000000000.0) or, for exponents below -4 or from 16
// on, in exponent form (1e-05, 1.5e+300), in one buffer.
void append_double(Output &out, double value) {
  if (!std::isfinite(value))
    throw InvalidDataError("JSON cannot hold a number that is not finite");
  // Shortest round-trip digits in scientific form: "[-]d[.ddd]e[+-]x".
  char sci[32];
  const char *const sci_end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  const bool negative = sci[0] == '-';
  const char *const first = sci + (negative ? 1 : 0);
  const char *const e_at = std::find(first, sci_end, 'e');
  int exponent = 0;
  std::from_chars(e_at + 1 + (e_at[1] == '+'), sci_end, exponent);
  // The digits without the decimal point.
  char digits[20];
  char *digits_end = digits;
  *digits_end++ = *first;
  if (e_at - first > 1)
    digits_end = std::copy(first + 2, e_at, digits_end);
  const int count = static_cast<int>(digits_end - digits);

  char text[64];
  char *at = text;
  if (negative)
    *at++ = '-';
  const int point = exponent + 1; // digits before the decimal point
  if (exponent < -4 || exponent >= 16) {
    *at++ = digits[0];
    if (count > 1) {
      *at++ = '.';
      at = std::copy(digits + 1, digits_end, at);
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
      *at++ = '0';
    at = std::to_chars(at, text + sizeof text, magnitude).ptr;
  } else if (point <= 0) {
    at = std::fill_n(std::copy_n("0.", 2, at), -point, '0');
    at = std::copy(digits, digits_end, at);
  } else if (point >= count) {
    at = std::fill_n(std::copy(digits, digits_end, at), point - count, '0');
    at = std::copy_n(".0", 2, at);
  } else {
    at = std::copy(digits, digits + point, at);
    *at++ = '.';
    at = std::copy(digits + point, digits_end, at);
  }
  out.put(text, at);
}

class Writer {
public:
  Writer(Output &out, bool pretty, std::string_view newline) : out_(out), pretty_(pretty), newline_(newline) {}

  void write(const Json &value, int depth) {
    switch (value.type()) {
    case Json::value_t::object: write_object(*value.get_ptr<const Json::object_t *>(), depth); break;
    case Json::value_t::array: write_array(*value.get_ptr<const Json::array_t *>(), depth); break;
    case Json::value_t::string: append_escaped(out_, *value.get_ptr<const Json::string_t *>()); break;
    case Json::value_t::boolean: out_.put(*value.get_ptr<const Json::boolean_t *>() ? "true" : "false"); break;
    case Json::value_t::number_integer: append_integer(out_, *value.get_ptr<const Json::number_integer_t *>()); break;
    case Json::value_t::number_unsigned: append_integer(out_, *value.get_ptr<const Json::number_unsigned_t *>()); break;
    case Json::value_t::number_float: append_double(out_, *value.get_ptr<const Json::number_float_t *>()); break;
    case Json::value_t::binary: throw InvalidDataError("JSON cannot hold binary data");
    case Json::value_t::null:
    case Json::value_t::discarded: out_.put("null"); break;
    }
  }

private:
  void write_object(const Json::object_t &members, int depth) {
    if (members.empty()) {
      out_.put("{}");
      return;
    }
    out_.put('{');
    bool first = true;
    for (const auto &[key, member] : members) {
      separate(first, depth + 1);
      append_escaped(out_, key);
      out_.put(pretty_ ? std::string_view(": ") : std::string_view(":"));
      write(member, depth + 1);
    }
    close(depth, '}');
  }

  void write_array(const Json::array_t &elements, int depth) {
    if (elements.empty()) {
      out_.put("[]");
      return;
    }
    out_.put('[');
    bool first = true;
    for (const auto &element : elements) {
      separate(first, depth + 1);
      write(element, depth + 1);
    }
    close(depth, ']');
  }

  // "," before every member or element but the first, then its line break and indent.
  void separate(bool &first, int depth) {
    if (!pretty_) {
      if (!first)
        out_.put(',');
    } else {
      out_.put(line_start(depth, !first));
    }
    first = false;
  }

  void close(int depth, char bracket) {
    if (pretty_)
      out_.put(line_start(depth, false));
    out_.put(bracket);
  }

  // ",", when asked for, the line break and the indent of `depth` as one piece.
  std::string_view line_start(int depth, bool comma) {
    const size_t indent = static_cast<size_t>(depth) * 2;
    const size_t length = 1 + newline_.size() + indent;
    if (line_starts_.size() < length) {
      line_starts_ = ",";
      line_starts_.append(newline_);
      line_starts_.append(std::max<size_t>(2 * indent, 64), ' ');
    }
    return std::string_view(line_starts_).substr(comma ? 0 : 1, comma ? length : length - 1);
  }

  Output &out_;
  bool pretty_;
  std::string_view newline_;
  std::string line_starts_; // ",", the line break and spaces, cut to each use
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

void write_json(const Json &value, bool pretty, std::string_view newline, std::string &text) {
  text.clear();
  Output out(text);
  Writer(out, pretty, newline).write(value, 0);
  out.flush();
}

} // namespace

std::string json_compact(const Json &value) {
  std::string text;
  write_json(value, false, {}, text);
  return text;
}

std::string json_pretty(const Json &value, std::string_view newline) {
  std::string text;
  write_json_pretty(value, newline, text);
  return text;
}

std::string json_pretty(const Json &value) { return json_pretty(value, platform_newline()); }

void write_json_pretty(const Json &value, std::string_view newline, std::string &text) {
  write_json(value, true, newline, text);
}

std::string format_double(double value) {
  std::string text;
  Output out(text);
  append_double(out, value);
  out.flush();
  return text;
}

Json parse_json_text(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  // Torn down on every failure: a half-built document that dies because memory ran
  // out must not need memory to die.
  TornDownJson document;
  DocumentBuilder builder(document.value);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception &error) {
    throw InvalidDataError(error.what());
  }
  return std::move(document.value);
}

Json read_json_file(const std::filesystem::path &path) { return parse_json_text(read_file_bytes(path)); }

} // namespace nimbrel
