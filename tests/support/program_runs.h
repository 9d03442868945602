#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace nimbrel::testing {

// How a child program ended.
struct Finished {
  bool exited_normally;
  int status;
  std::string error_output;
};

using Environment = std::vector<std::pair<QString, QString>>;

// Starts a program in `folder`, offscreen, with the environment of this process minus
// the program's own variables, plus `extra`, minus `removed`.
void start_program(QProcess &process, const std::filesystem::path &program, const QStringList &arguments,
                   const std::filesystem::path &folder, const Environment &extra, const QStringList &removed = {});

// Runs a program as start_program does, to its end (at most a minute). `prepare`, when
// given, sets up the process before it starts (a limit for the child, say).
Finished run_program(const std::filesystem::path &program, const QStringList &arguments,
                     const std::filesystem::path &folder, const Environment &extra, const QStringList &removed = {},
                     const std::function<void(QProcess &)> &prepare = {});

} // namespace nimbrel::testing
