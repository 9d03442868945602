// The benchmarks run inside an offscreen Qt widget application, in fresh data and log
// folders.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folders;
  qputenv("TESSORA_TRIAL_DATA_DIR", (folders.path() + "/data").toUtf8());
  qputenv("TESSORA_TRIAL_TEST_DIR", (folders.path() + "/log").toUtf8());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
