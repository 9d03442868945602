#pragma once

#include <functional>
#include <string>

namespace nimbrel {
class MainWindow;
}

namespace nimbrel::bench {

// The program's own start over the current data folder, in screenshot mode whose
// picture (`picture`) is never due; on the first turn of the event loop `measure`
// runs with the window, and its result ends the run as the exit status.
int run_measured_start(char *program, const std::string &picture, std::function<int(MainWindow &)> measure);

} // namespace nimbrel::bench
