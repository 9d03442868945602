/*
 * Builds the names of temporary files and recognises them again. Making and parsing share the
 * token length and the dot before the token, so a change to the form must reach both sides.
 * Nothing here touches the disk.
 */
#include "trial_free_app/common/temporary_names.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QRandomGenerator>

#include "trial_free_app/common/values.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

#ifdef NIMBREL_TEST_SEAMS
TemporaryTokenSource &token_source() {
  static TemporaryTokenSource source;
  return source;
}
#endif

std::string random_token() {
  // One char more for the terminating zero. Padding keeps small values at full length: 255 becomes
  // 00000000000000ff.
  char token[TEMPORARY_TOKEN_LENGTH + 1];
  std::snprintf(token, sizeof token, "%016llx",
                static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
  return token;
}

} // namespace

std::string temporary_token([[maybe_unused]] int attempt) {
#ifdef NIMBREL_TEST_SEAMS
  // An empty source, or one that returns nullopt for this attempt, falls through to the random
  // token.
  if (const TemporaryTokenSource &source = token_source())
    if (std::optional<std::string> chosen = source(attempt))
      return std::move(*chosen);
#endif
  return random_token();
}

bool is_lower_hex_text(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_temporary_token(std::string_view text) {
  return text.size() == TEMPORARY_TOKEN_LENGTH && is_lower_hex_text(text);
}

fs::path temporary_path(const fs::path &target, std::string_view token, std::string_view suffix) {
  fs::path temp = target;
  // += appends to the file name itself, where /= would start a new component, so the result stays
  // in the target's folder.
  temp += "." + std::string(token) + std::string(suffix);
  return temp;
}

std::optional<std::string_view> temporary_target_name(std::string_view name, std::string_view suffix) {
  // With ".tmp" this is 1 + 16 + 4 = 21, so a.txt.0123456789abcdef.tmp, 26 characters long, leaves
  // the 5 of a.txt.
  const size_t tail = 1 + TEMPORARY_TOKEN_LENGTH + suffix.size(); // ".<token><suffix>"
  // Equal length would mean an empty target. The test also keeps the subtraction below from
  // wrapping around.
  if (name.size() <= tail || !ends_with(name, suffix))
    return std::nullopt;
  const std::string_view target = name.substr(0, name.size() - tail);
  const std::string_view dotted_token = name.substr(target.size(), 1 + TEMPORARY_TOKEN_LENGTH);
  if (dotted_token.front() != '.' || !is_temporary_token(dotted_token.substr(1)))
    return std::nullopt;
  // A view into the caller's name, valid only as long as that text lives.
  return target;
}

#ifdef NIMBREL_TEST_SEAMS
void set_temporary_token_source(TemporaryTokenSource source) { token_source() = std::move(source); }
#endif

} // namespace nimbrel
