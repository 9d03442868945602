#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "bench/startup/child_run.h"

// POSIX only: starting a child and waiting for it with a time-out.
namespace nimbrel::bench {

// Starts `program` with `arguments` in `environment` ("NAME=value" entries), its
// standard output on the null device. Throws std::runtime_error when it cannot.
pid_t spawn_child(const std::string &program, std::vector<std::string> arguments, std::vector<std::string> environment);

// Waits for the child `pid`, killing it after `timeout_seconds`, and reaps it; the
// time runs from `started` (a steady-clock reading in seconds) to its end.
ChildRun wait_for_child(pid_t pid, double started, double timeout_seconds);

// The steady clock in seconds.
double steady_seconds();

} // namespace nimbrel::bench
