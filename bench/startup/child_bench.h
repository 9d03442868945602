#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/startup/child_run.h"
#include "bench/startup/seeded_data_folder.h"

// How the benchmarks of whole child processes run and report.
namespace nimbrel::bench {

double minimum(const std::vector<double> &values);
double maximum(const std::vector<double> &values);

// One timed run per repetition, `Repetitions` of them, reported as their min,
// median, max (and mean and spread) only.
template <int Repetitions> void repeated(benchmark::internal::Benchmark *benchmark) {
  benchmark->Iterations(1)
      ->Repetitions(Repetitions)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", minimum)
      ->ComputeStatistics("max", maximum)
      ->DisplayAggregatesOnly(true);
}

// The seeded folder, or nullptr once the benchmark is skipped with the reason.
const SeededDataFolder *seeded_folder_or_skip(benchmark::State &state, int cards, int effects, const std::string &use,
                                              double timeout_seconds);

// Whether `run` of `what` succeeded; else the benchmark is skipped with the reason.
bool succeeded_or_skip(benchmark::State &state, const ChildRun &run, const std::string &what, double timeout_seconds);

// The "<name> <number>" lines that a runner program wrote to `path`, by name.
std::map<std::string, double> read_results(const std::string &path);

} // namespace nimbrel::bench
