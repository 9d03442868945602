#include "trial_free_app/common/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    for (int c = 0x20; c < 0x80; ++c)
      plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

// Appends to a string through its own count of the bytes in use, growing the string
// in large steps, so that each of the many short pieces of a document is one copy.
class Output {
public:
  explicit Output(std::string &text) : text_(text) {}

  void put(char c) {
    room(1);
    text_[size_++] = c;
  }
  void put(std::string_view piece) {
    room(piece.size());
    std::memcpy(&text_[size_], piece.data(), piece.size());
    size_ += piece.size();
  }
  void fill(size_t count, char c) {
    room(count);
    std::memset(&text_[size_], c, count);
    size_ += count;
  }
  // Cuts the string to what was written.
  void finish() { text_.resize(size_); }

private:
  void room(size_t count) {
    if (text_.size() - size_ < count)
      text_.resize(std::max(2 * text_.size(), size_ + count + 256));
  }

  std::string &text_;
  size_t size_ = 0;
};

void append_escaped(Output &out, std::string_view text) {
  out.put('"');
  const char *const begin = text.data();
  const char *const end = begin + text.size();
  const char *plain_from = begin;
  for (const char *at = begin; at < end;) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (kPlain.plain[c]) {
      ++at;
      continue;
    }
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(text, static_cast<size_t>(at - begin));
      if (length == 0)
        throw InvalidDataError("JSON text is not valid UTF-8");
      at += length;
      continue;
    }
    out.put(std::string_view(plain_from, static_cast<size_t>(at - plain_from)));
    switch (c) {
    case '"': out.put("\\\""); break;
    case '\\': out.put("\\\\"); break;
    case '\n': out.put("\\n"); break;
    case '\r': out.put("\\r"); break;
    case '\t': out.put("\\t"); break;
    case '\b': out.put("\\b"); break;
    case '\f': out.put("\\f"); break;
    default:
      out.put("\\u00");
      out.put(kHexDigits[c >> 4]);
      out.put(kHexDigits[c & 0x0F]);
    }
    plain_from = ++at;
  }
  out.put(std::string_view(plain_from, static_cast<size_t>(end - plain_from)));
  out.put('"');
}

template <class Integer> void append_integer(Output &out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.put(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void append_double(Output &out, double value) {
  if (!std::isfinite(value))
    throw InvalidDataError("JSON cannot hold a number that is not finite");
  // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]x".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view sci(buffer, static_cast<size_t>(result.ptr - buffer));
  const bool negative = sci.front() == '-';
  if (negative)
    sci.remove_prefix(1);
  const size_t e_at = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits(sci.substr(0, e_at));
  if (digits.size() > 1)
    digits.erase(1, 1); // the decimal point
  const std::string_view all(digits);
  if (negative)
    out.put('-');
  const int point = exponent + 1; // digits before the decimal point
  if (exponent < -4 || exponent >= 16) {
    out.put(all[0]);
    if (all.size() > 1) {
      out.put('.');
      out.put(all.substr(1));
    }
    out.put(exponent < 0 ? "e-" : "e+");
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
      out.put('0');
    append_integer(out, magnitude);
  } else if (point <= 0) {
    out.put("0.");
    out.fill(static_cast<size_t>(-point), '0');
    out.put(all);
  } else if (static_cast<size_t>(point) >= all.size()) {
    out.put(all);
    out.fill(static_cast<size_t>(point) - all.size(), '0');
    out.put(".0");
  } else {
    out.put(all.substr(0, static_cast<size_t>(point)));
    out.put('.');
    out.put(all.substr(static_cast<size_t>(point)));
  }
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

  void separate(bool &first, int depth) {
    if (!first)
      out_.put(',');
    first = false;
    indent(depth);
  }

  void close(int depth, char bracket) {
    indent(depth);
    out_.put(bracket);
  }

  void indent(int depth) {
    if (!pretty_)
      return;
    out_.put(newline_);
    out_.fill(static_cast<size_t>(depth) * 2, ' ');
  }

  Output &out_;
  bool pretty_;
  std::string_view newline_;
};

// The first MAX_QUOTED_CHARACTERS characters of `text` (a byte that is not UTF-8
// counts as one), followed by "..." when there was more.
std::string quoted_excerpt(std::string_view text) {
  size_t end = 0;
  for (size_t characters = 0; end < text.size() && characters < MAX_QUOTED_CHARACTERS; ++characters)
    end += std::max<size_t>(1, utf8_sequence_length(text, end));
  if (end == text.size())
    return std::string(text);
  return std::string(text.substr(0, end)) + "...";
}

// A parse error's text with the input it quotes cut to an excerpt.
std::string parse_error_text(std::string message, const std::string &quoted) {
  const std::string excerpt = quoted_excerpt(quoted);
  if (excerpt.size() >= quoted.size())
    return message;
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

  template <class Exception> bool parse_error(size_t, const std::string &last_token, const Exception &error) {
    throw InvalidDataError(parse_error_text(error.what(), last_token));
  }

private:
  bool enter() {
    if (++depth_ > MAX_JSON_DEPTH)
      throw InvalidDataError("JSON nesting is deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
};

std::string write_json(const Json &value, bool pretty, std::string_view newline) {
  std::string text;
  Output out(text);
  Writer(out, pretty, newline).write(value, 0);
  out.finish();
  return text;
}

} // namespace

std::string json_compact(const Json &value) { return write_json(value, false, {}); }

std::string json_pretty(const Json &value, std::string_view newline) { return write_json(value, true, newline); }

std::string json_pretty(const Json &value) { return json_pretty(value, platform_newline()); }

std::string format_double(double value) {
  std::string text;
  Output out(text);
  append_double(out, value);
  out.finish();
  return text;
}

Json parse_json_text(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  Json document;
  DocumentBuilder builder(document);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception &error) {
    throw InvalidDataError(error.what());
  }
  return document;
}

Json read_json_file(const std::filesystem::path &path) { return parse_json_text(read_file_bytes(path)); }

} // namespace nimbrel
