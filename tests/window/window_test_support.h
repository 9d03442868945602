#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/test_env.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel::testing {

// A test's own data and log folders with the data layout made, and the store file
// in them.
class WindowFixtureFolders {
public:
  WindowFixtureFolders();
  IsolatedFolders folders;
  std::filesystem::path store_path() const;
  void write_store(const Json &store) const;
  Json read_store() const;
  std::string store_bytes() const;
  std::filesystem::path audio_sources() const { return folders.data() / "audio_sources"; }
};

// The default store with `changes` merged over it.
Json store_with(const Json &changes);

// Counts the replacements of one file (a rename onto its name) while it lives.
// Linux only; elsewhere `available` is false.
class ReplacementCounter {
public:
  explicit ReplacementCounter(const std::filesystem::path &file);
  ~ReplacementCounter();
  ReplacementCounter(const ReplacementCounter &) = delete;
  ReplacementCounter &operator=(const ReplacementCounter &) = delete;
  bool available() const { return descriptor_ >= 0; }
  // Replacements seen since construction.
  int count();

private:
  int descriptor_ = -1;
  std::string name_;
  int seen_ = 0;
};

} // namespace nimbrel::testing
