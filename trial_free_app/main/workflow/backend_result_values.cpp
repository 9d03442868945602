/*
 * Reads typed values out of JSON results and checks them on the way. A count, frame or list of the
 * wrong type raises InvalidDataError, naming the key and quoting the value in shortened form.
 * Inside a list the checks are milder: elements that are no objects, or error texts that are
 * blank, are left out without an error.
 */
#include "trial_free_app/main/workflow/backend_result_values.h"

#include <limits>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/utf8_text.h"
#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace {

constexpr size_t QUOTED_CHARACTERS = 200;

[[noreturn]] void throw_not_whole_number(const char *key, const Json &value) {
  throw InvalidDataError(std::string("Resolve 回傳的 ") + key + " 不是整數：" + quoted_value(value));
}

// The list result[`key`]: nullptr when empty; an error for any other value than a list.
const Json *result_list(const Json &result, const char *key) {
  const Json *list = member(result, key);
  if (!is_set(list))
    return nullptr;
  if (!list->is_array())
    throw InvalidDataError(std::string("Resolve 回傳的 ") + key + " 不是清單：" + quoted_value(*list));
  return list;
}

// Null becomes an empty text, which result_error_texts then drops; a number or an object is kept
// as its JSON text.
std::string element_text(const Json &element) {
  if (element.is_string())
    return element.get<std::string>();
  if (element.is_null())
    return {};
  return json_compact(element);
}

} // namespace

int64_t result_count(const Json &result, const char *key) {
  const Json *value = member(result, key);
  if (const auto count = read_integer(value))
    return *count;
  throw_not_whole_number(key, *value);
}

std::optional<int64_t> result_record_frame(const Json &result) {
  const Json *frame = member(result, "record_frame");
  // An absent or null frame is a valid answer and differs from frame 0.
  if (frame == nullptr || frame->is_null())
    return std::nullopt;
  // Text and other scalars are parsed by different rules. A list or an object goes to neither
  // parser, so `number` stays empty and the error below is thrown.
  std::optional<int64_t> number;
  if (frame->is_string())
    number = parse_whole_decimal(frame->get_ref<const std::string &>());
  else if (!frame->is_structured())
    number = read_integer(frame);
  if (!number)
    throw_not_whole_number("record_frame", *frame);
  return number;
}

std::vector<Json> result_objects(const Json &result, const char *key) {
  std::vector<Json> objects;
  if (const Json *list = result_list(result, key))
    for (const Json &element : *list)
      if (element.is_object())
        objects.push_back(element);
  return objects;
}

std::vector<std::string> result_error_texts(const Json &result) {
  std::vector<std::string> texts;
  // Trimming only decides whether a text is blank; the text that is kept retains its outer spaces.
  if (const Json *list = result_list(result, "errors"))
    for (const Json &element : *list)
      if (std::string text = element_text(element); !trimmed(text).empty())
        texts.push_back(std::move(text));
  return texts;
}

std::optional<std::filesystem::path> existing_file_of(const Json &payload, const char *key) {
  const std::string text = text_form(member(payload, key));
  // The file system would stop reading at a NUL: the path would name another file.
  if (text.empty() || text.find('\0') != std::string::npos)
    return std::nullopt;
  std::filesystem::path path = path_from_text(text);
  if (!is_existing_file(path))
    return std::nullopt;
  return path;
}

std::string quoted_value(const Json &value) {
  const std::string text = json_compact(value);
  size_t end = 0;
  for (size_t characters = 0; end < text.size() && characters < QUOTED_CHARACTERS; ++characters) {
    const size_t length = utf8_sequence_length(text, end);
    // A length of 0 counts as one byte, so the loop moves on at bytes that form no character.
    // Whole sequences are stepped over, so the cut never splits one: 200 characters of three bytes
    // each keep 600 bytes.
    end += length == 0 ? 1 : length;
  }
  return end < text.size() ? text.substr(0, end) + "…" : text;
}

// The limit is compared by subtraction, because a signed sum that overflows is undefined. With `a`
// two below the maximum and `b` = 5, `a` exceeds the maximum minus 5, so the maximum is returned.
int64_t saturating_add(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b)
    return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b)
    return std::numeric_limits<int64_t>::min();
  return a + b;
}

} // namespace nimbrel
