// The start of the program in screenshot mode to the saved picture of its shown
// window, as a child process over a seeded data folder, against a bare Qt program
// that shows, grabs and saves a window of the same size, run in turn with it.
//
// Each data folder is started once by the program itself before anything is timed
// (the warm-up: a first start may make caches such as thumbnails), and that start's
// picture, taken 250 ms after the window was shown, is the reference: `same_picture`
// is 1 when a timed start's picture, taken on the first turn of the event loop, is
// the same, so a start that shows less than it should does not pass for a fast one.
//
// One repetition is one start and one bare run; every counter is reported as min,
// median and max over the repetitions: `start_ms`, `bare_ms`, `ratio` (start over the
// bare run beside it), the same for the processor time, user and system, that each
// used (`start_cpu_ms`, `bare_cpu_ms`, `cpu_ratio`: less swayed by a busy machine),
// `peak_mb` and `bare_peak_mb` (largest resident set, in MB of 10^6 bytes).
// Goals: 200 + 200 at most 3 x the bare window; 2,000 + 2,000 within 1 s and 150 MB;
// 20,000 sound effects within 3 s and 300 MB.
#include <string>

#include <QImage>
#include <benchmark/benchmark.h>

#include "bench/startup/child_bench.h"

namespace nimbrel::bench {
namespace {

bool same_picture(const std::string &one, const std::string &other) {
  const QImage first(QString::fromStdString(one));
  return !first.isNull() && first == QImage(QString::fromStdString(other));
}

void BM_Start(benchmark::State &state) {
  const int cards = static_cast<int>(state.range(0)), effects = static_cast<int>(state.range(1));
  const double timeout = static_cast<double>(state.range(2));
  const SeededDataFolder *folder = seeded_folder_or_skip(state, cards, effects, "start", timeout);
  if (folder == nullptr)
    return;
  const std::string picture = folder->file("shot.png");
  for (auto _ : state) {
    const ChildRun start =
        run_child(NIMBREL_STARTUP_LAUNCHER, {"--render-ui", picture}, folder->environment(), timeout);
    const ChildRun bare = run_child(NIMBREL_BARE_WINDOW, bare_window_arguments(*folder), folder->environment(), 60);
    if (!succeeded_or_skip(state, start, "start", timeout) || !succeeded_or_skip(state, bare, "bare window", 60))
      return;
    state.SetIterationTime(start.seconds);
    state.counters["start_ms"] = start.seconds * 1000;
    state.counters["bare_ms"] = bare.seconds * 1000;
    state.counters["ratio"] = start.seconds / bare.seconds;
    state.counters["start_cpu_ms"] = start.cpu_seconds * 1000;
    state.counters["bare_cpu_ms"] = bare.cpu_seconds * 1000;
    state.counters["cpu_ratio"] = start.cpu_seconds / bare.cpu_seconds;
    state.counters["peak_mb"] = start.peak_mb;
    state.counters["bare_peak_mb"] = bare.peak_mb;
    state.counters["same_picture"] = same_picture(picture, folder->reference_picture()) ? 1 : 0;
  }
}
// (cards, effects, time-out in seconds of one start); few repetitions where a start
// is long.
BENCHMARK(BM_Start)
    ->Apply(repeated<25>)
    ->ArgNames({"cards", "effects", "timeout_s"})
    ->Args({0, 0, 60})
    ->Args({200, 200, 60});
BENCHMARK(BM_Start)->Apply(repeated<5>)->ArgNames({"cards", "effects", "timeout_s"})->Args({2000, 2000, 120});
BENCHMARK(BM_Start)->Apply(repeated<3>)->ArgNames({"cards", "effects", "timeout_s"})->Args({0, 20000, 300});

} // namespace
} // namespace nimbrel::bench
