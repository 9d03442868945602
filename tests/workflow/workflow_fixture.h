#pragma once

#include <filesystem>
#include <set>
#include <string>

#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/workflow/asset_workspace.h"
#include "trial_free_app/main/workflow/timeline_insert.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

// The part of the main window that the asset actions use, on fresh data, log and
// bridge folders: a store, a bridge client that logs its events, the buttons and track
// spins, and a grid rebuild that only counts.
namespace nimbrel::testing {

class WorkflowFixture : public ::testing::Test {
protected:
  WorkflowFixture();

  // Saves `seeded` as the store file and loads it as the window would.
  void seed(const Json &seeded);
  AssetWorkspace workspace();
  InsertControls insert_controls();
  // A file of `bytes` in the media folder.
  std::filesystem::path media_file(const std::string &name, const std::string &bytes = "RIFF");

  std::string store_file_text() const;
  Json store_file() const;
  std::vector<Json> events(const std::string &name) const { return logged_events(folders.log(), name); }

  IsolatedFolders folders;
  TempDir media;
  std::string language = "zh-TW";
  Json store;
  TrialTamsel backend;
  QWidget window;
  QPushButton insert_button{QStringLiteral("插入"), &window};
  QPushButton add_button{QStringLiteral("加入"), &window};
  QSpinBox video_track{&window};
  QSpinBox audio_track{&window};
  std::filesystem::path carrier;
  int rebuilds = 0;
};

// "enabled <caption>" or "disabled <caption>".
QString button_state(const QPushButton &button);

// A title card whose exported files exist.
Json card_record(const std::string &id, const std::string &name, const std::filesystem::path &folder);
// A sound effect that is inserted as it is (no marks, no gain): no ffmpeg is needed.
Json plain_sfx_record(const std::string &id, const std::string &name, const std::filesystem::path &file);

} // namespace nimbrel::testing
