// Runs one program and writes how it went: its time and its peak resident set.
// peak_run <result file> <time-out in seconds> <program> [arguments...]
//
// A child's peak resident set as wait4 gives it starts at the peak of the process
// image it was started from: a child of the large benchmark process would report at
// least the benchmark's own size. This small program in between starts from its own
// small image, so what it reports is the program's own peak.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/startup/child_run.h"
#include "bench/startup/child_spawn_posix.h"

extern char **environ;

int main(int argc, char **argv) {
  if (argc < 4)
    return 2;
  std::vector<std::string> environment;
  for (char **entry = environ; *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  try {
    const double started = nimbrel::bench::steady_seconds();
    const pid_t pid =
        nimbrel::bench::spawn_child(argv[3], std::vector<std::string>(argv + 4, argv + argc), environment);
    const nimbrel::bench::ChildRun run = nimbrel::bench::wait_for_child(pid, started, std::stod(argv[2]));
    FILE *result = std::fopen(argv[1], "w");
    if (result == nullptr)
      return 3;
    std::fprintf(result, "%.9f %.6f %.6f %d %d %d\n", run.seconds, run.cpu_seconds, run.peak_mb, run.timed_out ? 1 : 0,
                 run.exited ? 1 : 0, run.exit_code);
    return std::fclose(result) == 0 ? 0 : 3;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "peak_run: %s\n", error.what());
    return 4;
  }
}
