/*
 * Checks process_runs_program against this test process, against ids that can name no fitting
 * process, and against a forked child that has ended.
 */
#include "trial_free_app/main/core/running_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "trial_free_app/main/core/lock_owner.h"

namespace nimbrel {
namespace {

TEST(RunningProcess, TellsARunningProgramFromAnotherOrNone) {
  const LockOwner self = this_lock_owner();
  EXPECT_TRUE(process_runs_program(self.process_id, self.program));
  EXPECT_FALSE(process_runs_program(self.process_id, self.program + "-other"));
  EXPECT_FALSE(process_runs_program(2147483646, self.program));
  EXPECT_FALSE(process_runs_program(0, self.program));
  EXPECT_FALSE(process_runs_program(-1, self.program));
  // Cut down to 32 bits, 1 << 40 becomes 0, so an id too large for pid_t must be refused before it
  // is narrowed.
  EXPECT_FALSE(process_runs_program(int64_t(1) << 40, self.program));
}

// A holder that was killed and that its parent has not yet reaped runs nothing.
TEST(RunningProcess, AProcessThatEndedAndIsNotYetReapedRunsNothing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    ::_exit(0);
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped, so its id cannot pass to another process before the check;
  // waitpid reaps it afterwards.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0); // ended, still unreaped
  EXPECT_FALSE(process_runs_program(child, this_lock_owner().program));
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
}

} // namespace
} // namespace nimbrel
