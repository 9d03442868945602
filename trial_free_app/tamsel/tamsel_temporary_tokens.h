#pragma once

#include "trial_free_app/common/temporary_names.h"
#include "trial_free_app/tamsel/tamsel_export.h"

#ifdef NIMBREL_TEST_SEAMS
namespace nimbrel {

// Only in a build that builds the tests: sets the token source of this library's own
// copy of the temporary names (see set_temporary_token_source). The program never
// calls it.
TAMSEL_API void set_tamsel_temporary_token_source(TemporaryTokenSource source);

} // namespace nimbrel
#endif
