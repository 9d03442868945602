/*
 * Runs the program's normal start with one step wrapped, so that a measurement takes place in the
 * real window. The wrapped step builds the window and queues the measurement, which runs when the
 * event loop starts and ends it with its result.
 */
#include "bench/startup/measured_start.h"

#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QTimer>

#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/process_arguments.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel::bench {

int run_measured_start(char *program, const std::string &picture, std::function<int(MainWindow &)> measure) {
  // Static, so the argument pointers stay valid after this function returns.
  static std::string picture_argument;
  static char option[] = "--render-ui";
  static char *arguments[] = {nullptr, option, nullptr, nullptr};
  picture_argument = picture;
  arguments[0] = program;
  arguments[2] = picture_argument.data();
  set_process_arguments(3, arguments);
  StartupSteps steps = default_startup_steps();
  steps.render_delay = std::chrono::hours(1);
  // Copies the default step before replacing it, so the wrapper calls the original and not itself.
  steps.make_window = [make = steps.make_window, measure = std::move(measure)] {
    std::unique_ptr<QWidget> window = make();
    auto *main_window = dynamic_cast<MainWindow *>(window.get());
    QTimer::singleShot(0, window.get(), [main_window, measure] {
      QCoreApplication::exit(main_window != nullptr ? measure(*main_window) : 5);
    });
    return window;
  };
  return run_main(steps);
}

} // namespace nimbrel::bench
