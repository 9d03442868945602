#pragma once

#include "trial_free_app/main/core/main_export.h"
#include "trial_free_app/main/core/startup.h"

// The program's own start: the real script deployment and the main window, handed
// to the core's start. It sits above the window, which it builds.
namespace nimbrel {

StartupSteps default_startup_steps();

// The entry of the application library: runs the whole start and the event loop
// and gives the exit code. The executable hands the arguments over first
// (set_process_arguments).
MAIN_API int main();

} // namespace nimbrel
