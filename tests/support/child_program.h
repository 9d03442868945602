#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>

// Programs run as child processes of a test, in an environment of the test's choosing.
namespace nimbrel::testing {

struct Finished {
  bool exited_normally;
  int status;
  std::string error_output;
};

using Environment = std::vector<std::pair<QString, QString>>;

// Starts a program in `folder`, with the environment of this process minus the
// program's own variables, plus `extra`, minus `removed`.
void start_program(QProcess &process, const std::filesystem::path &program, const QStringList &arguments,
                   const std::filesystem::path &folder, const Environment &extra, const QStringList &removed = {});

// Runs a program as start_program does, to its end.
Finished run_program(const std::filesystem::path &program, const QStringList &arguments,
                     const std::filesystem::path &folder, const Environment &extra, const QStringList &removed = {});

} // namespace nimbrel::testing
