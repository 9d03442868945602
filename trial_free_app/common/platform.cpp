#include "trial_free_app/common/platform.h"

#include <cstdlib>

#include <QDir>
#include <QSysInfo>

#include "trial_free_app/common/values.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace nimbrel {

int64_t current_process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return ::getpid();
#endif
}

std::string host_name() { return QSysInfo::machineHostName().toStdString(); }

std::string platform_description() {
  return (QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() + " (" + QSysInfo::prettyProductName() + ")")
      .toStdString();
}

std::optional<std::string> environment_value(const char *name) {
#ifdef _WIN32
  // getenv gives the ANSI code page there, which loses the characters outside it (a
  // user name in another script, within APPDATA); Qt reads the wide value.
  if (!qEnvironmentVariableIsSet(name))
    return std::nullopt;
  return qEnvironmentVariable(name).toStdString();
#else
  const char *value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
#endif
}

std::string trimmed_environment_value(const char *name) {
  // The view from trimmed points into a temporary, so it is copied into a string before the full
  // expression ends.
  return std::string(trimmed(environment_value(name).value_or("")));
}

void set_environment_default(const char *name, const char *value) {
  if (!environment_value(name))
    qputenv(name, value);
}

std::string home_folder() {
#ifndef _WIN32
  // Qt would turn bytes that are not UTF-8 into U+FFFD, naming another folder.
  if (const auto home = environment_value("HOME"); home && !home->empty())
    return *home;
#endif
  return QDir::homePath().toStdString();
}

} // namespace nimbrel
