#pragma once

#include <string>
#include <vector>

namespace nimbrel::bench {

// How one run of a child process went.
struct ChildRun {
  bool timed_out = false;
  bool exited = false; // ended by exit, not by a signal
  int exit_code = -1;
  double seconds = 0.0;     // from the spawn to the end
  double cpu_seconds = 0.0; // user and system time of the child and its own children
  double peak_mb = 0.0;     // largest resident set, in MB of 10^6 bytes
  std::string failure;      // why the run could not be made or measured
  bool succeeded() const { return failure.empty() && !timed_out && exited && exit_code == 0; }
};

// Runs `program` with `arguments` in the environment `environment` ("NAME=value"
// entries) and waits for its end, killing it after `timeout_seconds`. Its standard
// output goes to the null device; its standard error is this process's.
ChildRun run_child(const std::string &program, const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment, double timeout_seconds);

} // namespace nimbrel::bench
