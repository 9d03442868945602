// The executable's start as it is, but every temporary name that the program tries
// takes one chosen token, so that a test can put something in the way of each one.
// Built with the tests only, never installed.
#include "tests/support/temporary_tokens.h"
#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/process_arguments.h"

int main(int argc, char **argv) {
  nimbrel::set_process_arguments(argc, argv);
  const nimbrel::testing::TemporaryTokens chosen(nimbrel::testing::TokenUse::every_attempt);
  return nimbrel::main();
}
