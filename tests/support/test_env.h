#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

namespace nimbrel::testing {

// Sets (or, with nullopt, removes) one environment variable for the guard's lifetime.
class ScopedEnv {
public:
  ScopedEnv(const char *name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A fresh temporary folder, removed with its content afterwards, names that are not
// UTF-8 included.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::filesystem::path path() const;
  std::filesystem::path operator/(const std::string &name) const { return path() / name; }

private:
  QTemporaryDir dir_;
};

// A test's private data, log, bridge and Resolve script folders, set through
// TESSORA_TRIAL_DATA_DIR, TESSORA_TRIAL_TEST_DIR, LOCALAPPDATA, HOME (Resolve's
// Scripts folder on Linux) and APPDATA (on Windows).
class IsolatedFolders {
public:
  IsolatedFolders();
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path log() const { return root_ / "log"; }
  std::filesystem::path local_app_data() const { return root_ / "localappdata"; }
  std::filesystem::path app_data() const { return root_ / "appdata"; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path root() const { return root_; }

private:
  TempDir temp_;
  std::filesystem::path root_;
  ScopedEnv data_, log_, local_, roaming_, home_;
};

// Names of the entries of a folder, sorted; none when it cannot be listed.
std::vector<std::string> folder_entries(const std::filesystem::path &folder);

std::string read_text_file(const std::filesystem::path &path);
// Writes `text`, then sets the file's modification time `age` before now.
void write_aged_file(const std::filesystem::path &path, const std::string &text, std::chrono::minutes age);
void write_text_file(const std::filesystem::path &path, const std::string &text);

} // namespace nimbrel::testing
