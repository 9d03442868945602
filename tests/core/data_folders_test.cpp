/*
 * Checks where data, legacy data and resources are looked for, and that making the folder layout
 * can be repeated and stops at its first failure. The path functions take no arguments and follow
 * the environment at the moment of the call, so a ScopedEnv has to stand before the paths are
 * asked for. Tests that write point the data variable into a TempDir, which keeps them out of the
 * development folder.
 */
#include "trial_free_app/main/core/data_folders.h"

#include <QDir>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(DataFolders, TheDataFolderComesFromTheTrimmedVariableOrTheDevelopmentRule) {
  const fs::path development = source_root() / "build_trial" / "ui_preview";
  // An unset variable and a blank one give the same fallback, and the relative value "rel/x" stays
  // relative instead of being resolved.
  const std::pair<std::optional<std::string>, fs::path> cases[] = {
      {std::nullopt, development},
      {" \t ", development},
      {"rel/x", "rel/x"},
      {"  /abs/data  ", "/abs/data"},
  };
  for (const auto &[value, expected] : cases) {
    ScopedEnv data("TESSORA_TRIAL_DATA_DIR", value);
    EXPECT_EQ(local_data_dir(), expected) << value.value_or("(unset)");
    EXPECT_EQ(local_store_path(), expected / "trial_assets.json");
    EXPECT_EQ(waveform_cache_dir(), expected / "preview_cache" / "waveforms");
    EXPECT_EQ(prepared_audio_cache_dir(), expected / "preview_cache" / "prepared_audio");
  }
}

TEST(DataFolders, TheLegacyFolderTakesTheFirstNonEmptyVariableUntrimmed) {
  struct Case {
    std::optional<std::string> local_app_data, temp;
    fs::path expected;
  };
  // Only a truly empty value is passed over. " x " is kept with its spaces, unlike the data folder
  // variable, and with both variables empty the path starts at the working folder.
  const Case cases[] = {
      {"/l", "/t", "/l/TessoraTrial"},
      {"", "/t", "/t/TessoraTrial"},
      {std::nullopt, "/t", "/t/TessoraTrial"},
      {"", "", "./TessoraTrial"},
      {std::nullopt, std::nullopt, "./TessoraTrial"},
      {" x ", std::nullopt, " x /TessoraTrial"},
  };
  for (const Case &c : cases) {
    ScopedEnv local("LOCALAPPDATA", c.local_app_data);
    ScopedEnv temp("TEMP", c.temp);
    EXPECT_EQ(legacy_local_data_dir(), c.expected);
  }
}

TEST(DataFolders, TheLayoutIsMadeInOrderAndAgainWithoutChange) {
  TempDir dir;
  ScopedEnv data("TESSORA_TRIAL_DATA_DIR", (dir / "data").string());
  ensure_portable_data_layout();
  // The second call meets folders that already exist and must accept them.
  ensure_portable_data_layout();
  for (const fs::path &folder :
       {card_import_dir(), audio_source_dir(), preview_cache_dir(), waveform_cache_dir(), prepared_audio_cache_dir()})
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  // A store file must not appear here, because the legacy migration takes an existing store as a
  // sign that it has finished.
  EXPECT_FALSE(fs::exists(local_store_path()));
}

TEST(DataFolders, AFileInThePlaceOfTheFirstFolderStopsTheLayoutBeforeTheOthers) {
  TempDir dir;
  ScopedEnv data("TESSORA_TRIAL_DATA_DIR", (dir / "data").string());
  // A plain file under the folder's name makes the folder impossible to create, whatever rights
  // the test runs with.
  testing::write_text_file(dir / "data" / "card_imports", "");
  try {
    ensure_portable_data_layout();
    FAIL() << "no error";
  } catch (const FileSystemError &error) {
    EXPECT_NE(std::string(error.what()).find((dir / "data" / "card_imports").string()), std::string::npos);
  }
  // The later folders being absent shows both that card_imports comes first and that the error
  // ends the work at once.
  EXPECT_FALSE(fs::exists(audio_source_dir()));
  EXPECT_FALSE(fs::exists(preview_cache_dir()));
}

TEST(DataFolders, ADevelopmentRunReadsTheResourcesOfTheSourceTree) {
  EXPECT_EQ(resource_root(), source_root() / "resources");
  EXPECT_EQ(app_icon_path(),
            resource_root() / "assets" / "icons" / (IS_MACOS ? "Tessora_pro.icns" : "Tessora_pro.ico"));
}

} // namespace
} // namespace nimbrel
