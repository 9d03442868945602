#include "trial_free_app/main/core/main_temporary_tokens.h"

#include <utility>

#ifdef NIMBREL_TEST_SEAMS
namespace nimbrel {

void set_main_temporary_token_source(TemporaryTokenSource source) { set_temporary_token_source(std::move(source)); }

} // namespace nimbrel
#endif
