/*
 * Makes the names of temporary files predictable by installing one token source in three modules
 * together, for as long as a guard lives.
 */
#include "tests/support/temporary_tokens.h"

#include "trial_free_app/main/core/main_temporary_tokens.h"
#include "trial_free_app/tamsel/tamsel_temporary_tokens.h"

namespace nimbrel::testing {
namespace {

void set_every_copy(const TemporaryTokenSource &source) {
  set_temporary_token_source(source);
  set_main_temporary_token_source(source);
  set_tamsel_temporary_token_source(source);
}

} // namespace

TemporaryTokenSource chosen_token_source(TokenUse use) {
  return [use](int attempt) -> std::optional<std::string> {
    if (use == TokenUse::every_attempt || attempt == 1)
      return std::string(CHOSEN_TEMPORARY_TOKEN);
    return std::nullopt;
  };
}

TemporaryTokens::TemporaryTokens(TokenUse use) { set_every_copy(chosen_token_source(use)); }

// Guards must not overlap: the end of one clears the source, it does not bring back an earlier
// one.
TemporaryTokens::~TemporaryTokens() { set_every_copy(nullptr); }

} // namespace nimbrel::testing
