#pragma once

#include "trial_free_app/tamsel/tamsel_export.h"

// What a killed run of the program left in the bridge folder.
namespace nimbrel {

// Removes the temporary files of the command file (`<command file>.<token>.tmp`) and
// the claimed result files (`<result file>.<process id>.<request id>.read`) of the
// default names that have lain there unchanged for SHARED_FOLDER_LEFTOVER_AGE. What
// the scripts inside Resolve write stays: they clean their own. A bridge folder that
// check_bridge_folder refuses is not touched. Never throws.
TAMSEL_API void remove_leftover_bridge_files() noexcept;

} // namespace nimbrel
