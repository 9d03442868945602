/*
 * Passes a token source on to set_temporary_token_source, only when NIMBREL_TEST_SEAMS is defined.
 */
#include "trial_free_app/tamsel/tamsel_temporary_tokens.h"

#include <utility>

#ifdef NIMBREL_TEST_SEAMS
namespace nimbrel {

void set_tamsel_temporary_token_source(TemporaryTokenSource source) { set_temporary_token_source(std::move(source)); }

} // namespace nimbrel
#endif
