/*
 * Six threads take and let go of the lock of one folder, each for the given number of rounds, and
 * the result holds the most holders seen at once and the number of takes that succeeded.
 */
#include "tests/core/lock_race.h"

#include <atomic>
#include <thread>
#include <vector>

#include "trial_free_app/main/core/data_folder_lock.h"

namespace nimbrel::testing {

LockRace race_for_the_lock(const std::filesystem::path &folder, int rounds) {
  std::atomic<int> holders{0}, most_at_once{0}, takes{0};
  const auto race = [&] {
    for (int i = 0; i < rounds; ++i) {
      DataFolderLock lock;
      try {
        lock.take(folder);
      } catch (const DataFolderInUseError &) {
        continue;
      }
      const int now = ++holders;
      int most = most_at_once.load();
      // A failed exchange loads the current value into most, so the loop ends once another thread
      // has recorded as many.
      while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
      }
      ++takes;
      std::this_thread::yield();
      // Lowered while the lock is still held, before its destructor runs, so a next holder is not
      // counted together with this one.
      --holders;
    }
  };
  std::vector<std::thread> racers;
  for (int i = 0; i < 6; ++i)
    racers.emplace_back(race);
  for (std::thread &racer : racers)
    racer.join();
  return {most_at_once.load(), takes.load()};
}

} // namespace nimbrel::testing
