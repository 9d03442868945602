// The executable's start as it is, but with the screenshot taken on the first turn
// of the event loop instead of 250 ms later, so a run measures the start alone.
#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/process_arguments.h"

int main(int argc, char **argv) {
  nimbrel::set_process_arguments(argc, argv);
  nimbrel::StartupSteps steps = nimbrel::default_startup_steps();
  steps.render_delay = std::chrono::milliseconds(0);
  return nimbrel::run_main(steps);
}
