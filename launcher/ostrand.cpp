// The executable: hands the process arguments to the application library and ends
// with the code its entry returns. Loading the library (and Tamsel through it) is
// the system loader's work; when it fails, the loader reports why and nothing runs.
#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/process_arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

// A GUI program on Windows (no console window) starts here; its arguments are read
// from the wide command line, as the system keeps them.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv != nullptr) {
    nimbrel::set_process_arguments(argc, argv);
    ::LocalFree(argv);
  }
  return nimbrel::main();
}
#else
int main(int argc, char **argv) {
  nimbrel::set_process_arguments(argc, argv);
  return nimbrel::main();
}
#endif
