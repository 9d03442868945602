#pragma once

#include <filesystem>
#include <string_view>

#include "trial_free_app/common/temporary_names.h"

namespace nimbrel::testing {

// The token that the temporary names take while a TemporaryTokens guard lives.
inline constexpr char CHOSEN_TEMPORARY_TOKEN[] = "0123456789abcdef";

// Gives CHOSEN_TEMPORARY_TOKEN for the attempts of `use`, random tokens for the rest.
enum class TokenUse {
  first_attempt, // each new temporary file tries the chosen name first, then random ones
  every_attempt  // every name it tries is the chosen one: something there makes it fail
};
TemporaryTokenSource chosen_token_source(TokenUse use);

// While it lives, every copy of the temporary names in this test program (its own,
// main's and Tamsel's) takes its tokens from chosen_token_source(use), so that a test
// can put something in a temporary file's way.
class TemporaryTokens {
public:
  explicit TemporaryTokens(TokenUse use);
  ~TemporaryTokens();
  TemporaryTokens(const TemporaryTokens &) = delete;
  TemporaryTokens &operator=(const TemporaryTokens &) = delete;

  // The chosen name of the temporary files of `target` (inline, so that a test program
  // that only plants at the name, such as one of a child process, needs no guard).
  static std::filesystem::path of(const std::filesystem::path &target, std::string_view suffix = TEMPORARY_SUFFIX) {
    return temporary_path(target, CHOSEN_TEMPORARY_TOKEN, suffix);
  }
};

} // namespace nimbrel::testing
