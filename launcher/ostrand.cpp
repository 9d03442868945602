// The executable: hands the process arguments to the application library and ends
// with the code its entry returns. Loading the library (and Tamsel through it) is
// the system loader's work; when it fails, the loader reports why and nothing runs.
#include "trial_free_app/main/core/process_arguments.h"
#include "trial_free_app/main/core/startup.h"

int main(int argc, char **argv) {
  nimbrel::set_process_arguments(argc, argv);
  return nimbrel::main();
}
