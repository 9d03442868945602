// The program's own start over the current data folder; then, on the first turn of
// the event loop, once the window is painted: a grid rebuild after the first sound
// effect's record left the store (what a removal does before it rebuilds), and a whole
// removal of the then first sound effect, selected (the store saved, the grids
// rebuilt), each timed until the window is painted again.
// rebuild_runner <result file>: writes "rebuild_ms <n>" and "removal_ms <n>" lines.
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidgetItem>
#include <QTimer>

#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/process_arguments.h"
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
  // Screenshot mode, as the start benchmark runs, but the picture is never due: the
  // measurement ends the run.
  static std::string picture = result_path + ".png";
  static char option[] = "--render-ui";
  static char *arguments[] = {argv[0], option, picture.data(), nullptr};
  nimbrel::set_process_arguments(3, arguments);
  nimbrel::StartupSteps steps = nimbrel::default_startup_steps();
  steps.render_delay = std::chrono::hours(1);
  steps.make_window = [make = steps.make_window, result_path] {
    std::unique_ptr<QWidget> window = make();
    auto *main_window = dynamic_cast<nimbrel::MainWindow *>(window.get());
    QTimer::singleShot(0, window.get(), [main_window, result_path] {
      QCoreApplication::exit(main_window != nullptr ? measure(*main_window, result_path) : 5);
    });
    return window;
  };
  return nimbrel::run_main(steps);
}
