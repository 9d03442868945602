#include "trial_free_app/main/core/running_process.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif
#ifdef __APPLE__
#include <libproc.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// What the system tells of a process's program.
struct ProgramOfProcess {
  bool running = false;
  std::optional<fs::path> executable; // unknown when not told
};

#if defined(_WIN32)
ProgramOfProcess program_of(DWORD process_id) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr)
    return {::GetLastError() == ERROR_ACCESS_DENIED, std::nullopt};
  ProgramOfProcess found;
  DWORD exit_code = 0;
  found.running = ::GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
  wchar_t buffer[32768];
  DWORD size = 32768;
  if (found.running && ::QueryFullProcessImageNameW(process, 0, buffer, &size))
    found.executable = fs::path(std::wstring(buffer, size));
  ::CloseHandle(process);
  return found;
}
#else
// A process that exists, also one of another user, to which no signal may be sent.
bool exists(pid_t process_id) { return ::kill(process_id, 0) == 0 || errno == EPERM; }

#if defined(__APPLE__)
ProgramOfProcess program_of(pid_t process_id) {
  if (!exists(process_id))
    return {};
  char buffer[PROC_PIDPATHINFO_MAXSIZE];
  const int length = ::proc_pidpath(process_id, buffer, sizeof buffer);
  return {true, length > 0 ? std::optional<fs::path>(fs::path(std::string(buffer, length))) : std::nullopt};
}
#else
ProgramOfProcess program_of(pid_t process_id) {
  if (!exists(process_id))
    return {};
  std::error_code error;
  std::string executable = fs::read_symlink("/proc/" + std::to_string(process_id) + "/exe", error).native();
  if (error) // a process that has ended and is not yet reaped has no program left
    return {error != std::errc::no_such_file_or_directory, std::nullopt};
  constexpr std::string_view REPLACED = " (deleted)"; // the program's file was replaced since it started
  if (ends_with(executable, REPLACED))
    executable.resize(executable.size() - REPLACED.size());
  return {true, fs::path(executable)};
}
#endif
#endif

} // namespace

bool process_runs_program(int64_t process_id, const std::string &program) {
#ifdef _WIN32
  using NativeId = DWORD;
#else
  using NativeId = pid_t;
#endif
  if (process_id <= 0 || process_id > std::numeric_limits<NativeId>::max())
    return false;
  const ProgramOfProcess found = program_of(static_cast<NativeId>(process_id));
  if (!found.running || !found.executable)
    return found.running;
  return path_to_text(IS_WINDOWS ? found.executable->stem() : found.executable->filename()) == program;
}

} // namespace nimbrel
