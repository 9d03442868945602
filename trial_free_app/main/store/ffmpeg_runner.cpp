/*
 * Locates ffmpeg and runs it as a child process, blocking until it ends or its time is up.
 * Arguments are checked before the start, and the outputs are read only after the child has
 * finished. Failures come back as nullopt, while a child that ran and failed still gives its exit
 * code and output.
 */
#include "trial_free_app/main/store/ffmpeg_runner.h"

#include <climits>
#include <cmath>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folders.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// An argument reaches the child unchanged only when it is UTF-8 without a NUL.
std::optional<QString> argument_text(const std::string &argument) {
  if (argument.find('\0') != std::string::npos)
    return std::nullopt;
  const QString text = QString::fromStdString(argument);
  // Decoding replaces ill-formed bytes, so text that does not convert back to the same bytes was
  // not valid UTF-8.
  if (text.toStdString() != argument)
    return std::nullopt;
  return text;
}

int milliseconds(double seconds) {
  // Written as a negation so that NaN also gives 0.
  if (!(seconds > 0))
    return 0;
  const double ms = std::ceil(seconds * 1000.0);
  // Rounding up keeps a tiny wait from becoming 0, and the cap avoids an overflowing conversion to
  // int.
  return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void hide_console_window([[maybe_unused]] QProcess &process) {
#ifdef _WIN32
  process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
    arguments->flags |= CREATE_NO_WINDOW;
    arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
    arguments->startupInfo->wShowWindow = SW_HIDE;
  });
#endif
}

int exit_code_of(const QProcess &process) {
  if (process.exitStatus() == QProcess::NormalExit)
    return process.exitCode();
  const int signal = process.exitCode(); // the signal that ended the child on POSIX
  // Signal 9 gives -9; without a positive number the result is -1, so a crash cannot pass for exit
  // code 0.
  return signal > 0 ? -signal : -1;
}

} // namespace

std::optional<fs::path> find_ffmpeg_executable(const fs::path &resource_folder) {
  const fs::path shipped = resource_folder / "tools" / "ffmpeg" / (IS_WINDOWS ? "ffmpeg.exe" : "ffmpeg");
  if (is_existing_file(shipped))
    return shipped;
  const QString found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (!found.isEmpty())
    return path_from_text(found.toStdString());
  return std::nullopt;
}

std::optional<fs::path> bundled_ffmpeg_path() { return find_ffmpeg_executable(resource_root()); }

// The catch-all keeps the noexcept promise: an exception, even from a failed allocation, becomes
// nullopt instead of ending the program.
std::optional<FfmpegRun> run_ffmpeg(const std::vector<std::string> &command, double timeout_seconds) noexcept {
  try {
    if (command.empty())
      return std::nullopt;
    QStringList texts;
    for (const std::string &argument : command) {
      const auto text = argument_text(argument);
      if (!text)
        return std::nullopt;
      texts.append(*text);
    }
    QProcess process;
    // takeFirst also removes the program from the list, so this must precede setArguments.
    process.setProgram(texts.takeFirst());
    process.setArguments(texts);
    // A child that reads its input meets the end at once instead of waiting for someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    hide_console_window(process);
    process.start(QIODevice::ReadOnly);
    // Starting has no time limit; `timeout_seconds` counts only from here on.
    if (!process.waitForStarted(-1))
      return std::nullopt;
    // A child that ended before the wait began counts as finished as well.
    const bool finished =
        process.waitForFinished(milliseconds(timeout_seconds)) || process.state() == QProcess::NotRunning;
    if (!finished) {
      process.kill();
      // Waiting after the kill ensures the child is gone before the QProcess is destroyed; its
      // partial output is dropped.
      process.waitForFinished(-1);
      return std::nullopt;
    }
    return FfmpegRun{exit_code_of(process), process.readAllStandardOutput().toStdString(),
                     process.readAllStandardError().toStdString()};
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace nimbrel
