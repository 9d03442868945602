#pragma once

#include <string>
#include <vector>

#include "trial_free_app/main/core/main_export.h"

// The process's command line, handed over by the executable before `main` runs.
namespace nimbrel {

// Keeps the arguments for the whole run; `argv` must outlive the program's
// application object. Each argument is the platform's bytes: what the system gave
// the process on POSIX, UTF-8 on Windows.
MAIN_API void set_process_arguments(int argc, char **argv);
#ifdef _WIN32
// Windows gives the arguments as UTF-16: they are kept as UTF-8, so no character
// outside the ANSI code page is lost. `argv` may go once this returns.
MAIN_API void set_process_arguments(int argc, wchar_t **argv);
#endif

// Every argument as text (UTF-8, with U+FFFD where the bytes were no text), the
// program path first, in order.
const std::vector<std::string> &process_argument_texts();
// Every argument as the bytes it was given: what a path given on the command line
// must be built from.
const std::vector<std::string> &process_argument_bytes();

// The count and vector that the Qt application is created with; Qt takes its own
// options out of them in place, which changes neither of the lists above.
int &qt_argument_count();
char **qt_argument_vector();

} // namespace nimbrel
