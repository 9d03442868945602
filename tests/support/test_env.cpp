/*
 * Gives tests private folders and environment variables, and small helpers for files.
 * IsolatedFolders points the program's variables into one temporary folder through ScopedEnv
 * guards, which put the former values back when they end.
 */
#include "tests/support/test_env.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace nimbrel::testing {
namespace fs = std::filesystem;
namespace {

// Copied at once, because a later setenv may invalidate the pointer. A variable that is set but
// empty stays distinct from one that is not set.
std::optional<std::string> current(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void assign(const std::string &name, const std::optional<std::string> &value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

} // namespace

// The former value is read while the members are initialised, before assign overwrites it.
ScopedEnv::ScopedEnv(const char *name, std::optional<std::string> value) : name_(name), previous_(current(name)) {
  assign(name_, value);
}

ScopedEnv::~ScopedEnv() { assign(name_, previous_); }

TempDir::TempDir() : dir_(QDir::tempPath() + "/nimbrel-test-XXXXXX") {}

// QTemporaryDir removes by text, which misses a name whose bytes are not UTF-8;
// std::filesystem goes by the bytes themselves.
TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path(), ignored);
}

fs::path TempDir::path() const { return fs::path(dir_.path().toStdString()); }

// Relies on the declaration order: temp_ comes before root_, and both before the guards.
// Destruction runs backwards, so the variables are restored before the folder goes. Only the paths
// are set here; the subfolders are not created.
IsolatedFolders::IsolatedFolders()
    : root_(temp_.path()), data_("TESSORA_TRIAL_DATA_DIR", (root_ / "data").string()),
      log_("TESSORA_TRIAL_TEST_DIR", (root_ / "log").string()),
      local_("LOCALAPPDATA", (root_ / "localappdata").string()), roaming_("APPDATA", (root_ / "appdata").string()),
      home_("HOME", (root_ / "home").string()) {}

std::vector<std::string> folder_entries(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code error;
  // On an error the iterator equals the end, so the loop does not run.
  for (const auto &entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_text_file(const fs::path &path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_text_file(const fs::path &path, const std::string &text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void write_aged_file(const fs::path &path, const std::string &text, std::chrono::minutes age) {
  // Written first, since writing would set the time to now again.
  write_text_file(path, text);
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

} // namespace nimbrel::testing
