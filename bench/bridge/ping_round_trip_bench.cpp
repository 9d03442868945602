// The round trip of one command through the real worker over the simulated Resolve:
// the request written, taken at the worker's next look at the command file, answered,
// and the result taken at the client's next look. One poll pause of each side is its
// floor; the counter "floor_ratio" gives each round trip in units of that floor.
#include <benchmark/benchmark.h>
#include <chrono>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "tests/fakes/fake_worker.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/tamsel/backend_deployment.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// COMMAND_POLL_SECONDS of the worker (Tessora_FreeBackendProbe.py).
constexpr double WORKER_COMMAND_POLL_SECONDS = 0.05;
constexpr double POLL_FLOOR_SECONDS = RESULT_POLL_PAUSE + WORKER_COMMAND_POLL_SECONDS;
constexpr double COMMAND_TIMEOUT = 30.0;

// An open project with an empty timeline: "ping" asks nothing of Resolve.
constexpr char FIXTURE[] = R"({"page": "edit", "project": {"name": "Bench", "timeline": {"name": "Main"}}})";

void ping_round_trip(benchmark::State &state, TrialTamsel &client) {
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    client.execute("ping", Json(), COMMAND_TIMEOUT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    state.counters["floor_ratio"] = seconds / POLL_FLOOR_SECONDS;
  }
}

int run(int argc, char **argv) {
  QTemporaryDir folder;
  const fs::path root = path_from_text(folder.path().toStdString());
  qputenv("LOCALAPPDATA", folder.path().toUtf8()); // the bridge folder of both sides
  write_file_atomically(root / "fixture.json", FIXTURE);
  testing::FakeWorker worker(root / "fixture.json", root / "calls.json", bundled_backend_dir());
  TrialTamsel client;
  client.execute("ping", Json(), COMMAND_TIMEOUT); // the worker's first command loads nothing more

  benchmark::RegisterBenchmark("ping_round_trip",
                               [&client](benchmark::State &state) { ping_round_trip(state, client); })
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(40)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace
} // namespace nimbrel

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv); // QProcess wants one
  return nimbrel::run(argc, argv);
}
