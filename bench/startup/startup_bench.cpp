// A start in screenshot mode to the saved picture of the shown window, as a child
// process, against a bare Qt program that shows, grabs and saves a window of the same
// size. Each iteration runs both, in turn; "ratio" is the median start over the
// median bare run.
#include <algorithm>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Fresh data, log, bridge and script folders, offscreen.
QProcessEnvironment environment(const QString &root) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"TESSORA_TRIAL_DATA_DIR", "TESSORA_TRIAL_TEST_DIR", "LOCALAPPDATA", "APPDATA", "HOME"})
    env.insert(name, root + "/" + name);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Seconds from the start of `program` to its end; aborts the benchmark on failure.
double timed_run(benchmark::State &state, const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  process.start(program, arguments);
  const bool finished = process.waitForFinished(60000);
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    state.SkipWithError(("run failed: " + program).toStdString().c_str());
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_StartToGrabbedWindow(benchmark::State &state) {
  QTemporaryDir root;
  const QProcessEnvironment env = environment(root.path());
  const QString picture = root.path() + "/shot.png";
  const QStringList start_arguments = {"--render-ui", picture};
  timed_run(state, NIMBREL_STARTUP_LAUNCHER, start_arguments, env); // folders made, files cached
  const QSize size = QImage(picture).size();
  const QStringList bare_arguments = {QString::number(size.width()), QString::number(size.height()),
                                      root.path() + "/bare.png"};
  std::vector<double> starts, bares;
  for (auto _ : state) {
    const double start = timed_run(state, NIMBREL_STARTUP_LAUNCHER, start_arguments, env);
    bares.push_back(timed_run(state, NIMBREL_BARE_WINDOW, bare_arguments, env));
    starts.push_back(start);
    state.SetIterationTime(start);
  }
  state.counters["width"] = size.width();
  state.counters["height"] = size.height();
  state.counters["start_ms"] = median(starts) * 1000;
  state.counters["bare_ms"] = median(bares) * 1000;
  state.counters["ratio"] = median(starts) / median(bares);
}
BENCHMARK(BM_StartToGrabbedWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
