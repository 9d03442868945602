#pragma once

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

inline constexpr char STORE_LOAD_FAILED_TITLE[] = "素材資料讀取失敗";

// The store of the run (load_local_store). When it cannot be loaded, neither from
// the store file nor from its last-good copy, the error is shown in a critical box
// before it propagates: the start then fails, and the user has been told why. The
// box names the store file and gives each file's own failure, the main file's first.
Json load_store_or_report();

} // namespace nimbrel
