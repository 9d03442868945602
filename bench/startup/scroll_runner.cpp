// The program's own start over the current data folder; then, on the first turn of
// the event loop, once the window is painted: passes over both grids, each grid
// scrolled from its top to its bottom one row at a time, painted at every row, then
// back to its top. The process's peak and current resident set and the heap in use
// are read after the first pass and after the last.
// scroll_runner <result file> <passes>: writes "<name> <MB>" lines for each of
// peak_1_mb, rss_1_mb, heap_1_mb and the same with the number of passes.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QScrollBar>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/startup/measured_start.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/window/main_window.h"

namespace {

constexpr double MB = 1e6;

// A "Vm...:" line of the process's status, in MB; none where there is no such file.
std::optional<double> status_mb(const std::string &field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0)
      continue;
    std::istringstream value(line.substr(field.size() + 1));
    double kilobytes = 0;
    if (value >> kilobytes)
      return kilobytes * 1024 / MB;
  }
  return std::nullopt;
}

// Bytes the allocator has handed out and not had back, in MB.
std::optional<double> heap_in_use_mb() {
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / MB;
#else
  return std::nullopt;
#endif
}

// One step of a scroll and what the event loop does after it: the repaint, and the
// deletion of what the step dropped (which a plain processEvents from the caller's
// own level leaves for later).
void scroll_to(QScrollBar *bar, int value) {
  bar->setValue(value);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One grid from its top to its bottom, a row at a time, painted at every row; then
// back to its top.
void scroll_through(nimbrel::MainWindow &window, nimbrel::AssetGridListWidget *list) {
  QScrollBar *bar = list->verticalScrollBar();
  const int row_height = std::max(1, list->gridSize().height());
  for (int value = 0; value < bar->maximum(); value += row_height)
    scroll_to(bar, value);
  scroll_to(bar, bar->maximum());
  scroll_to(bar, 0);
  window.grab();
}

bool record(std::map<std::string, double> &results, int pass) {
  const std::optional<double> peak = status_mb("VmHWM"), rss = status_mb("VmRSS"), heap = heap_in_use_mb();
  if (!peak || !rss)
    return false;
  const std::string suffix = "_" + std::to_string(pass) + "_mb";
  results["peak" + suffix] = *peak;
  results["rss" + suffix] = *rss;
  if (heap)
    results["heap" + suffix] = *heap;
  return true;
}

int measure(nimbrel::MainWindow &window, const std::string &result_path, int passes) {
  QCoreApplication::processEvents(); // the start's own deferred work
  window.grab();
  std::map<std::string, double> results;
  for (int pass = 1; pass <= passes; ++pass) {
    scroll_through(window, window.sfx_list);
    scroll_through(window, window.card_list);
    if ((pass == 1 || pass == passes) && !record(results, pass))
      return 3;
  }
  std::ofstream result(result_path);
  for (const auto &[name, value] : results)
    result << name << ' ' << value << '\n';
  return result.flush() ? 0 : 4;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return 2;
  const std::string result_path = argv[1];
  const int passes = std::max(1, std::atoi(argv[2]));
  return nimbrel::bench::run_measured_start(
      argv[0], result_path + ".png",
      [result_path, passes](nimbrel::MainWindow &window) { return measure(window, result_path, passes); });
}
