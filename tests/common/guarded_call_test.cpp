/*
 * Checks that run_guarded hands an escaping exception to a sink function and then returns
 * normally, both when called directly and from a timer inside the Qt event loop.
 */
#include "trial_free_app/common/guarded_call.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

#include "trial_free_app/common/errors.h"

namespace nimbrel {
namespace {

// Shared by the tests because the sink is a plain function without captures; each test clears it
// first.
std::vector<std::string> sunk;
void sink(std::exception_ptr error) noexcept { sunk.push_back(exception_message(error)); }

TEST(Guard, AnEscapingErrorGoesToTheSinkOnce) {
  sunk.clear();
  run_guarded(&sink, [] { throw RuntimeError("boom"); });
  // The 7 is the fallback returned when the call throws; a call that succeeds gives its own
  // result, 3 below.
  EXPECT_EQ(run_guarded(&sink, 7, []() -> int { throw RuntimeError("again"); }), 7);
  EXPECT_EQ(run_guarded(&sink, 7, [] { return 3; }), 3);
  EXPECT_EQ(sunk, (std::vector<std::string>{"boom", "again"}));
}

TEST(Guard, TheEventLoopGoesOnAfterAGuardedTimerError) {
  sunk.clear();
  bool later_ran = false;
  QTimer::singleShot(0, [] { run_guarded(&sink, [] { throw RuntimeError("timer"); }); });
  QTimer::singleShot(5, [&] {
    // Reached only if the loop survived the first timer's error; it also ends exec().
    later_ran = true;
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  EXPECT_TRUE(later_ran);
  EXPECT_EQ(sunk, std::vector<std::string>{"timer"});
}

} // namespace
} // namespace nimbrel
