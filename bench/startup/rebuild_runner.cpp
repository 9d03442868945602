// The program's own start over the current data folder; then, on the first turn of
// the event loop, once the window is painted: a grid rebuild after the first sound
// effect's record left the store (what a removal does before it rebuilds), and a whole
// removal of the then first sound effect, selected (the store saved, the grids
// rebuilt), each timed until the window is painted again.
// rebuild_runner <result file>: writes "rebuild_ms <n>" and "removal_ms <n>" lines.
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidgetItem>

#include "bench/startup/measured_start.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/window/main_window.h"

namespace {

// Milliseconds of `work` and the window's next painted picture.
template <class Work> double until_painted(nimbrel::MainWindow &window, Work &&work) {
  QElapsedTimer timer;
  timer.start();
  work();
  QCoreApplication::processEvents();
  window.grab();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int measure(nimbrel::MainWindow &window, const std::string &result_path) {
  until_painted(window, [] {}); // the start's own deferred work
  nimbrel::Json &records = window.store["sfx"];
  if (records.size() < 2)
    return 3;
  const double rebuild = until_painted(window, [&] {
    records.erase(records.begin());
    window._load_baseline_assets();
  });
  window.sfx_list->clearSelection();
  window.sfx_list->item(0)->setSelected(true);
  const double removal = until_painted(window, [&] { window.remove_selected_sfx(); });
  std::ofstream result(result_path);
  result << "rebuild_ms " << rebuild << "\nremoval_ms " << removal << "\n";
  return result.flush() ? 0 : 4;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  const std::string result_path = argv[1];
  return nimbrel::bench::run_measured_start(argv[0], result_path + ".png", [result_path](nimbrel::MainWindow &window) {
    return measure(window, result_path);
  });
}
