#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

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

// What the start calls outside the core; the program's own are in app/
// (default_startup_steps), tests replace them.
struct StartupSteps {
  std::function<std::pair<bool, std::filesystem::path>()> deploy_backend;
  std::function<void(std::chrono::milliseconds)> pause;
  std::function<std::unique_ptr<QWidget>()> make_window;
  // Removes what a killed run left in the program's folders; called once this run
  // holds the data folder, when set. Never throws.
  std::function<void()> remove_leftovers = nullptr;
  // Screenshot mode: how long after the window is shown its picture is taken.
  std::chrono::milliseconds render_delay = RENDER_DELAY;
};
// Runs the whole start with `steps` and the event loop, and gives the exit code;
// an error that leaves the start is logged and gives UNHANDLED_ERROR_STATUS.
int run_main(const StartupSteps &steps);

} // namespace nimbrel
