/*
 * Runs a program as a child process in a controlled environment. run_program creates the process,
 * lets `prepare` adjust it, starts it through start_program, waits, and gathers exit state and
 * error output.
 */
#include "tests/support/program_runs.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace nimbrel::testing {
namespace fs = std::filesystem;

void start_program(QProcess &process, const fs::path &program, const QStringList &arguments, const fs::path &folder,
                   const Environment &extra, const QStringList &removed) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The order sets who wins: inherited values go first, `extra` may set them again, and `removed`
  // has the last word.
  for (const char *name : {"TESSORA_TRIAL_DATA_DIR", "TESSORA_TRIAL_TEST_DIR", "LOCALAPPDATA", "APPDATA", "TEMP"})
    environment.remove(name);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto &[name, value] : extra)
    environment.insert(name, value);
  for (const QString &name : removed)
    environment.remove(name);
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  process.start(QString::fromStdString(program.string()), arguments);
}

Finished run_program(const fs::path &program, const QStringList &arguments, const fs::path &folder,
                     const Environment &extra, const QStringList &removed,
                     const std::function<void(QProcess &)> &prepare) {
  QProcess process;
  // start_program sets the environment and the working folder afterwards, so `prepare` cannot
  // choose those.
  if (prepare)
    prepare(process);
  start_program(process, program, arguments, folder, extra, removed);
  // A timeout records a test failure but does not stop the function; the QProcess destructor kills
  // a child that still runs.
  EXPECT_TRUE(process.waitForFinished(60000)) << program;
  return {process.exitStatus() == QProcess::NormalExit, process.exitCode(),
          process.readAllStandardError().toStdString()};
}

} // namespace nimbrel::testing
