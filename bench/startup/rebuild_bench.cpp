// A grid rebuild of 2,000 title cards + 2,000 sound effects after a removal, in a
// started program: a child process starts over a seeded data folder (started once
// before, as a warm-up) and times, until the window is painted again, a rebuild after
// one record left the store (`rebuild_ms`, the goal: within 0.5 s) and a whole
// removal of a selected sound effect with its save (`removal_ms`). Beside it runs the
// bare Qt program of the start benchmark (`bare_ms`; `ratio` is the rebuild over it).
// `peak_mb` is the child's largest resident set, in MB of 10^6 bytes. One child per
// repetition; every counter reported as min, median and max. The store is put back
// as seeded after each child.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/startup/child_bench.h"

namespace nimbrel::bench {
namespace {

void BM_RebuildAfterRemoval(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  const double timeout = static_cast<double>(state.range(1));
  const SeededDataFolder *folder = seeded_folder_or_skip(state, count, count, "rebuild", timeout);
  if (folder == nullptr)
    return;
  const std::string result_path = folder->file("rebuild.txt");
  for (auto _ : state) {
    std::remove(result_path.c_str());
    const ChildRun run = run_child(NIMBREL_REBUILD_RUNNER, {result_path}, folder->environment(), timeout);
    folder->restore_store();
    const ChildRun bare = run_child(NIMBREL_BARE_WINDOW, bare_window_arguments(*folder), folder->environment(), 60);
    if (!succeeded_or_skip(state, run, "rebuild run", timeout) || !succeeded_or_skip(state, bare, "bare window", 60))
      return;
    std::map<std::string, double> results = read_results(result_path);
    if (results.count("rebuild_ms") == 0 || results.count("removal_ms") == 0) {
      state.SkipWithError("the rebuild run wrote no times");
      return;
    }
    state.SetIterationTime(results["rebuild_ms"] / 1000);
    state.counters["rebuild_ms"] = results["rebuild_ms"];
    state.counters["removal_ms"] = results["removal_ms"];
    state.counters["bare_ms"] = bare.seconds * 1000;
    state.counters["ratio"] = results["rebuild_ms"] / (bare.seconds * 1000);
    state.counters["peak_mb"] = run.peak_mb;
  }
}
// (title cards and sound effects each, time-out in seconds of one child)
BENCHMARK(BM_RebuildAfterRemoval)->Apply(repeated<5>)->ArgNames({"each", "timeout_s"})->Args({2000, 180});

} // namespace
} // namespace nimbrel::bench
