#include "trial_free_app/main/app/program_entry.h"

#include <thread>

#include <QWidget>

#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/tamsel/backend_deployment.h"

namespace nimbrel {

StartupSteps default_startup_steps() {
  return {&install_trial_backend, [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
          [] { return std::unique_ptr<QWidget>(std::make_unique<MainWindow>()); }};
}

int main() { return run_main(default_startup_steps()); }

} // namespace nimbrel
