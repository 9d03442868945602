// Memory while the grids scroll, in a started program over 2,000 title cards + 2,000
// sound effects: a child process starts over a seeded data folder (started once
// before, as a warm-up) and scrolls both grids from top to bottom a row at a time,
// painting every row, then back to the top; that is one pass. After the first pass
// and after the 20th it reads its peak resident set (`peak_1_mb`, `peak_20_mb`), its
// resident set (`rss_1_mb`, `rss_20_mb`) and the bytes the allocator has handed out
// and not had back (`heap_1_mb`, `heap_20_mb`); `rss_per_pass_mb` and
// `heap_per_pass_mb` are the growth from the first pass to the 20th, per pass. A heap
// that stays flat while the resident set grows is the allocator's own, not a leak.
// MB of 10^6 bytes. One child per repetition; every counter reported as min, median
// and max. Linux (the figures come from /proc).
#include <string>

#include <benchmark/benchmark.h>

#include "bench/startup/child_bench.h"

namespace nimbrel::bench {
namespace {

constexpr int PASSES = 20;

void BM_ScrollMemory(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  const double timeout = static_cast<double>(state.range(1));
  const SeededDataFolder *folder = seeded_folder_or_skip(state, count, count, "scroll", timeout);
  if (folder == nullptr)
    return;
  const std::string result_path = folder->file("scroll.txt");
  const std::string last = std::to_string(PASSES);
  for (auto _ : state) {
    std::remove(result_path.c_str());
    const ChildRun run =
        run_child(NIMBREL_SCROLL_RUNNER, {result_path, std::to_string(PASSES)}, folder->environment(), timeout);
    if (!succeeded_or_skip(state, run, "scroll run", timeout))
      return;
    std::map<std::string, double> results = read_results(result_path);
    if (results.count("rss_1_mb") == 0 || results.count("rss_" + last + "_mb") == 0) {
      state.SkipWithError("the scroll run wrote no figures");
      return;
    }
    state.SetIterationTime(run.seconds);
    for (const std::string pass : {"1", last.c_str()})
      for (const std::string figure : {"peak_", "rss_", "heap_"})
        if (results.count(figure + pass + "_mb") != 0)
          state.counters[figure + pass + "_mb"] = results[figure + pass + "_mb"];
    state.counters["rss_per_pass_mb"] = (results["rss_" + last + "_mb"] - results["rss_1_mb"]) / (PASSES - 1);
    if (results.count("heap_1_mb") != 0)
      state.counters["heap_per_pass_mb"] = (results["heap_" + last + "_mb"] - results["heap_1_mb"]) / (PASSES - 1);
  }
}
// (title cards and sound effects each, time-out in seconds of one child)
BENCHMARK(BM_ScrollMemory)->Apply(repeated<3>)->ArgNames({"each", "timeout_s"})->Args({2000, 600});

} // namespace
} // namespace nimbrel::bench
