#pragma once

#include <string>
#include <vector>

// The process's command line, handed over by the executable before `main` runs.
namespace nimbrel {

// Keeps the arguments for the whole run; `argv` must outlive the program's
// application object.
void set_process_arguments(int argc, char **argv);

// Every argument as text (UTF-8), the program path first, as it came in.
const std::vector<std::string> &process_argument_texts();

// The count and vector that the Qt application is created with; Qt takes its own
// options out of them in place, which changes neither of the lists above.
int &qt_argument_count();
char **qt_argument_vector();

} // namespace nimbrel
