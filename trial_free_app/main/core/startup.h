#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "trial_free_app/main/core/main_export.h"
#include "trial_free_app/main/core/screenshot_mode.h"

class QWidget;

// The program's start: data folders, script deployment, the window, the event loop.
namespace nimbrel {

// Exit status when an error leaves `main`.
inline constexpr int UNHANDLED_ERROR_STATUS = 70;
// Exit status when the data folders cannot be made.
inline constexpr int DATA_FOLDER_FAILED_STATUS = 1;
// Pause after the Resolve-side scripts were updated, so Resolve sees whole files.
inline constexpr std::chrono::milliseconds BACKEND_UPDATE_PAUSE{1000};

// What the start calls outside the core; tests replace them.
struct StartupSteps {
  std::function<std::pair<bool, std::filesystem::path>()> deploy_backend;
  std::function<void(std::chrono::milliseconds)> pause;
  std::function<std::unique_ptr<QWidget>()> make_window;
  // Screenshot mode: how long after the window is shown its picture is taken.
  std::chrono::milliseconds render_delay = RENDER_DELAY;
};
StartupSteps default_startup_steps();

// The entry of the application library: runs the whole start and the event loop
// and gives the exit code. The executable hands the arguments over first
// (set_process_arguments).
MAIN_API int main();
int run_main(const StartupSteps &steps);

} // namespace nimbrel
