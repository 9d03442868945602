#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QSize>
#include <QTemporaryDir>

namespace nimbrel::bench {

// A fresh data folder with a seeded store of `cards` title cards and `effects` sound
// effects (previews and waveforms made), with its own log, bridge and script folders,
// started once by the program itself before anything is timed: that first start may
// make what the program caches, and its picture is the window as it must look.
class SeededDataFolder {
public:
  SeededDataFolder(int cards, int effects, double start_timeout_seconds);

  // "NAME=value" entries for a child: this folder's variables, offscreen.
  const std::vector<std::string> &environment() const { return environment_; }
  // A file of this folder's own, outside the data folder.
  std::string file(const std::string &name) const;
  // The first start's picture and its size.
  std::string reference_picture() const { return file("reference.png"); }
  QSize window_size() const { return window_size_; }
  // Puts the store files back as seeded, after a run that changed them.
  void restore_store() const;

private:
  QTemporaryDir root_;
  std::vector<std::string> environment_;
  QSize window_size_;
};

// One folder per size and use, seeded and started at the first call. Throws
// std::runtime_error when seeding or the first start fails.
const SeededDataFolder &seeded_data_folder(int cards, int effects, const std::string &use,
                                           double start_timeout_seconds);

// The bare Qt program's run over a folder: a window of the folder's size, shown,
// grabbed and saved.
std::vector<std::string> bare_window_arguments(const SeededDataFolder &folder);

} // namespace nimbrel::bench
