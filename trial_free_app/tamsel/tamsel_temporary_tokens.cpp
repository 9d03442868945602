#include "trial_free_app/tamsel/tamsel_temporary_tokens.h"

#include <utility>

namespace nimbrel {

void set_tamsel_temporary_token_source(TemporaryTokenSource source) { set_temporary_token_source(std::move(source)); }

} // namespace nimbrel
