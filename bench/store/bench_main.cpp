// The benchmarks run inside an offscreen Qt application, in fresh data and log folders.
#include <cstdlib>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir folders;
  ::setenv("TESSORA_TRIAL_DATA_DIR", (folders.path() + "/data").toUtf8().constData(), 1);
  ::setenv("TESSORA_TRIAL_TEST_DIR", (folders.path() + "/log").toUtf8().constData(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
