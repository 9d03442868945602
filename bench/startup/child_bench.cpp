/*
 * Turns the outcome of child processes into benchmark results or skips. A benchmark first obtains
 * its seeded folder, then checks each child run, and only then reads the numbers the child left in
 * a file. Failures on the way end up as the skip message of that one benchmark.
 */
#include "bench/startup/child_bench.h"

#include <algorithm>
#include <exception>
#include <fstream>

namespace nimbrel::bench {

// Gives 0 for no values, as end() must not be dereferenced.
double minimum(const std::vector<double> &values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double> &values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

const SeededDataFolder *seeded_folder_or_skip(benchmark::State &state, int cards, int effects, const std::string &use,
                                              double timeout_seconds) {
  // An exception leaving here would end the whole benchmark program.
  try {
    return &seeded_data_folder(cards, effects, use, timeout_seconds);
  } catch (const std::exception &error) {
    state.SkipWithError(("seeding failed: " + std::string(error.what())).c_str());
    return nullptr;
  }
}

bool succeeded_or_skip(benchmark::State &state, const ChildRun &run, const std::string &what, double timeout_seconds) {
  if (run.succeeded())
    return true;
  // The order matters: a child killed at its time-out also ended by a signal, so the time-out is
  // tested first.
  const std::string reason = !run.failure.empty() ? what + ": " + run.failure
                             : run.timed_out
                                 ? what + " did not end within " + std::to_string(int(timeout_seconds)) + " s"
                             : run.exited ? what + " exited with status " + std::to_string(run.exit_code)
                                          : what + " was killed by a signal";
  state.SkipWithError(reason.c_str());
  return false;
}

std::map<std::string, double> read_results(const std::string &path) {
  std::map<std::string, double> results;
  std::ifstream file(path);
  std::string name;
  double value = 0;
  // Stops at the first pair that does not parse, and a file that cannot be opened gives an empty
  // map, so callers check that a name is present. A repeated name keeps its last value.
  while (file >> name >> value)
    results[name] = value;
  return results;
}

} // namespace nimbrel::bench
