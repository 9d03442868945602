// The benchmarks seed their data folders inside an offscreen Qt GUI application (the
// title stills draw text) and time the program in child processes.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
