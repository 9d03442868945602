#include "trial_free_app/main/core/process_arguments.h"

#include <QString>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/running_mode.h"

namespace nimbrel {
namespace {

struct ProcessArguments {
  int count = 0;
  char **vector = nullptr;
  std::vector<std::string> texts;
  // Stands in for argv when the executable handed none over.
  std::string fallback_program;
  std::vector<char *> fallback_vector;
};

ProcessArguments &arguments() {
  static ProcessArguments state;
  return state;
}

void ensure_arguments() {
  ProcessArguments &state = arguments();
  if (state.vector != nullptr)
    return;
  state.fallback_program = path_to_text(executable_path());
  state.fallback_vector = {state.fallback_program.data(), nullptr};
  set_process_arguments(1, state.fallback_vector.data());
}

} // namespace

void set_process_arguments(int argc, char **argv) {
  ProcessArguments &state = arguments();
  state.count = argc;
  state.vector = argv;
  state.texts.clear();
  for (int i = 0; i < argc; ++i)
    state.texts.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
}

const std::vector<std::string> &process_argument_texts() {
  ensure_arguments();
  return arguments().texts;
}

int &qt_argument_count() {
  ensure_arguments();
  return arguments().count;
}

char **qt_argument_vector() {
  ensure_arguments();
  return arguments().vector;
}

} // namespace nimbrel
