#include "trial_free_app/main/app/program_entry.h"

#include <thread>

#include <QWidget>

#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/data_folder_leftovers.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/tamsel/backend_deployment.h"
#include "trial_free_app/tamsel/bridge_leftovers.h"

namespace nimbrel {
namespace {

// The Scripts folder's leftovers go at deployment, the store's when it is loaded.
void remove_leftovers_of_killed_runs() noexcept {
  remove_leftover_event_files();
  remove_data_folder_leftovers();
  remove_leftover_bridge_files();
}

} // namespace

StartupSteps default_startup_steps() {
  StartupSteps steps;
  steps.deploy_backend = &install_trial_backend;
  steps.pause = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  steps.make_window = [] { return std::unique_ptr<QWidget>(std::make_unique<MainWindow>()); };
  steps.remove_leftovers = &remove_leftovers_of_killed_runs;
  return steps;
}

int main() { return run_main(default_startup_steps()); }

} // namespace nimbrel
