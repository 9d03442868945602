#pragma once

#include <filesystem>

namespace nimbrel::testing {

// What six threads came to that each take the data folder's lock of `folder` and let
// it go again, `rounds` times, all at once.
struct LockRace {
  int most_holders_at_once = 0;
  int takes = 0;
};

LockRace race_for_the_lock(const std::filesystem::path &folder, int rounds);

} // namespace nimbrel::testing
