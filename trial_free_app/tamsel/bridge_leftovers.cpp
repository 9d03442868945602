#include "trial_free_app/tamsel/bridge_leftovers.h"

#include "trial_free_app/common/leftover_files.h"
#include "trial_free_app/common/temporary_names.h"
#include "trial_free_app/tamsel/bridge_folder.h"
#include "trial_free_app/tamsel/resolve_protocol.h"
#include "trial_free_app/tamsel/result_claim.h"

namespace nimbrel {
namespace {

bool is_bridge_leftover(const std::string &name) {
  return temporary_target_name(name) == DEFAULT_COMMAND_FILE_NAME ||
         is_claimed_result_name(name, DEFAULT_RESULT_FILE_NAME);
}

} // namespace

void remove_leftover_bridge_files() noexcept {
  try {
    const std::filesystem::path folder = bridge_state_dir();
    check_bridge_folder(folder);
    // Every copy of the program the user runs, on any data folder, writes here: a
    // younger file may be a live call's, about to be renamed or read.
    remove_leftover_files(folder, is_bridge_leftover, SHARED_FOLDER_LEFTOVER_AGE);
  } catch (...) {
    // Another user's folder, or one that cannot be examined: left as it is.
  }
}

} // namespace nimbrel
