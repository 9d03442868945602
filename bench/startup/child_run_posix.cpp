// POSIX only: each child runs under the small peak_run program, which reaps it with
// wait4 and writes its time and peak resident set to a file.
#include "bench/startup/child_run.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/startup/child_spawn_posix.h"

namespace nimbrel::bench {

ChildRun run_child(const std::string &program, const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment, double timeout_seconds) {
  // The process id keeps benchmark processes running side by side apart; calls within one process
  // share the path, so they must not overlap.
  const std::string result_path =
      (std::filesystem::temp_directory_path() / ("peak_run." + std::to_string(getpid()) + ".txt")).string();
  // The order peak_run expects: result file, time-out, program, then the program's own arguments.
  std::vector<std::string> peak_arguments = {result_path, std::to_string(timeout_seconds), program};
  peak_arguments.insert(peak_arguments.end(), arguments.begin(), arguments.end());
  ChildRun run;
  int status = 0;
  try {
    const pid_t pid = spawn_child(NIMBREL_PEAK_RUN, peak_arguments, environment);
    // A signal can interrupt the wait, which is then taken up again. The time-out is enforced
    // inside peak_run, not here.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } catch (const std::exception &error) {
    run.failure = error.what();
    return run;
  }
  std::ifstream result(result_path);
  int timed_out = 0, exited = 0;
  // This status is peak_run's own; how the program ended comes from the six numbers in the file.
  // The file is read only after status 0, which peak_run returns once it is written and closed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !(result >> run.seconds >> run.cpu_seconds >> run.peak_mb >> timed_out >> exited >> run.exit_code))
    run.failure = "no measurement of " + program;
  std::remove(result_path.c_str());
  run.timed_out = timed_out != 0;
  run.exited = exited != 0;
  return run;
}

} // namespace nimbrel::bench
