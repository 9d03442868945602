/*
 * Holds the command line in two separate forms: copied strings for the program to read, and the
 * count and vector that Qt may edit in place. The setter must run before the first getter, since a
 * getter that finds no vector installs a one-entry command line made from the executable's path.
 */
#include "trial_free_app/main/core/process_arguments.h"

#include <QString>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"

namespace nimbrel {
namespace {

struct ProcessArguments {
  int count = 0;
  char **vector = nullptr;
  std::vector<std::string> texts;
  std::vector<std::string> bytes;
  // The UTF-8 copies of wide arguments, and the vector pointing at them.
  std::vector<std::string> utf8;
  // These point into the strings of utf8, so that list must not change while the vector is in use.
  std::vector<char *> utf8_vector;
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
  // A null vector is the sign that no arguments were set.
  if (state.vector != nullptr)
    return;
  state.fallback_program = path_to_text(executable_path());
  // The string lives in the static state, so its pointer stays valid; the closing null follows the
  // argv convention and is not counted.
  state.fallback_vector = {state.fallback_program.data(), nullptr};
  set_process_arguments(1, state.fallback_vector.data());
}

} // namespace

void set_process_arguments(int argc, char **argv) {
  ProcessArguments &state = arguments();
  state.count = argc;
  state.vector = argv;
  state.texts.clear();
  state.bytes.clear();
  for (int i = 0; i < argc; ++i) {
    state.bytes.emplace_back(argv[i]);
    // POSIX arguments are decoded by the locale, while the Windows ones arrive as UTF-8.
    const QString text = IS_WINDOWS ? QString::fromUtf8(argv[i]) : QString::fromLocal8Bit(argv[i]);
    state.texts.push_back(text.toStdString());
  }
}

#ifdef _WIN32
void set_process_arguments(int argc, wchar_t **argv) {
  ProcessArguments &state = arguments();
  state.utf8.clear();
  for (int i = 0; i < argc; ++i)
    state.utf8.push_back(QString::fromWCharArray(argv[i]).toStdString());
  state.utf8_vector.clear();
  // A second loop is needed because growing utf8 can move its strings and leave earlier pointers
  // dangling.
  for (std::string &argument : state.utf8)
    state.utf8_vector.push_back(argument.data());
  state.utf8_vector.push_back(nullptr);
  set_process_arguments(argc, state.utf8_vector.data());
}
#endif

const std::vector<std::string> &process_argument_texts() {
  ensure_arguments();
  return arguments().texts;
}

const std::vector<std::string> &process_argument_bytes() {
  ensure_arguments();
  return arguments().bytes;
}

int &qt_argument_count() {
  // QApplication keeps a reference to the count, so this must refer to the static state and not to
  // a copy.
  ensure_arguments();
  return arguments().count;
}

char **qt_argument_vector() {
  ensure_arguments();
  return arguments().vector;
}

} // namespace nimbrel
