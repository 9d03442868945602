/*
 * Builds a temporary data folder, seeds it, lets the program start in it once and keeps what timed
 * runs need. The constructor points this process's environment at the folder, seeds through it,
 * sets copies of the store files aside, runs the child and then puts the seeded bytes back. The
 * store path is asked for without naming a folder, so the variables of the right folder must be
 * set before the store files are touched.
 */
#include "bench/startup/seeded_data_folder.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <tuple>

#include <QImage>
#include <QProcessEnvironment>

#include "bench/startup/child_run.h"
#include "bench/window/seeded_store.h"
#include "trial_free_app/main/core/data_folders.h"

namespace nimbrel::bench {
namespace fs = std::filesystem;
namespace {

const char *const FOLDER_VARIABLES[] = {"TESSORA_TRIAL_DATA_DIR", "TESSORA_TRIAL_TEST_DIR", "LOCALAPPDATA", "APPDATA",
                                        "HOME"};

// The store files and where their seeded bytes are kept.
std::vector<std::pair<fs::path, fs::path>> store_copies(const SeededDataFolder &folder) {
  const fs::path store = local_store_path();
  // stem() drops the extension, so a store called x.json is paired with x.last_good.json beside
  // it.
  fs::path last_good = store.parent_path() / store.stem();
  last_good += ".last_good.json";
  return {{store, folder.file("seeded_store.json")}, {last_good, folder.file("seeded_last_good.json")}};
}

} // namespace

SeededDataFolder::SeededDataFolder(int cards, int effects, double start_timeout_seconds) {
  if (!root_.isValid())
    throw std::runtime_error("cannot make a temporary folder");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : FOLDER_VARIABLES) {
    const QString folder = root_.filePath(name);
    env.insert(name, folder);
    qputenv(name, folder.toUtf8()); // the seeding below works in this folder
  }
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const QString &entry : env.toStringList())
    environment_.push_back(entry.toStdString());

  seeded_store(cards, effects);
  // Copied before the child runs, since its start may rewrite the store.
  for (const auto &[store, copy] : store_copies(*this))
    fs::copy_file(store, copy);
  const ChildRun first =
      run_child(NIMBREL_OSTRAND, {"--render-ui", reference_picture()}, environment_, start_timeout_seconds);
  if (!first.succeeded())
    throw std::runtime_error(first.timed_out ? "the first start did not end in time" : "the first start failed");
  window_size_ = QImage(QString::fromStdString(reference_picture())).size();
  restore_store();
}

std::string SeededDataFolder::file(const std::string &name) const {
  return root_.filePath(QString::fromStdString(name)).toStdString();
}

void SeededDataFolder::restore_store() const {
  // Another folder may have been built since, so the variables are set again before store_copies
  // asks for the store path.
  for (const char *name : FOLDER_VARIABLES)
    qputenv(name, root_.filePath(name).toUtf8());
  for (const auto &[store, copy] : store_copies(*this))
    fs::copy_file(copy, store, fs::copy_options::overwrite_existing);
}

const SeededDataFolder &seeded_data_folder(int cards, int effects, const std::string &use,
                                           double start_timeout_seconds) {
  static std::map<std::tuple<int, int, std::string>, std::unique_ptr<SeededDataFolder>> folders;
  // A new key starts with a null pointer, and it stays null if construction throws, so the next
  // call tries again. The time-out is not part of the key: a later call with a different one gets
  // the existing folder.
  std::unique_ptr<SeededDataFolder> &folder = folders[{cards, effects, use}];
  if (!folder)
    folder = std::make_unique<SeededDataFolder>(cards, effects, start_timeout_seconds);
  return *folder;
}

std::vector<std::string> bare_window_arguments(const SeededDataFolder &folder) {
  return {std::to_string(folder.window_size().width()), std::to_string(folder.window_size().height()),
          folder.file("bare.png")};
}

} // namespace nimbrel::bench
