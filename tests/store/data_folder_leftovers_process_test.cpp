// The start's sweep of the data folder in the built program, run as a child process
// in screenshot mode.
#include <QImage>
#include <gtest/gtest.h>

#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using std::chrono::minutes;

const std::string TOKEN = "0123456789abcdef";
const std::string CACHE = "00112233445566778899aabb"; // an audio cache token

// Files of the user's own, named as the program names its temporary files in each of
// the swept folders, at the top and in the folders below it that a sweep would visit.
std::vector<std::string> users_files() {
  std::vector<std::string> names;
  for (const char *folder : {"", "sub/", "waveforms/", "prepared_audio/", "thumbnails/"})
    for (const std::string &name : {"song.png." + TOKEN + ".tmp", CACHE + "_320x96." + TOKEN + ".tmp.png",
                                    CACHE + "_n6_0_full." + TOKEN + ".tmp.wav"})
      names.push_back(folder + name);
  return names;
}

testing::Finished start_on(const fs::path &dir, const fs::path &data) {
  return testing::run_program(
      NIMBREL_OSTRAND_PATH, {"--render-ui", path_to_qstring(dir / "shot.png")}, dir,
      {{"TESSORA_TRIAL_DATA_DIR", path_to_qstring(data)}, {"TESSORA_TRIAL_TEST_DIR", path_to_qstring(dir / "log")}});
}

// A swept folder of the data folder that is a link, or one inside a linked
// preview_cache, leads to the user's own files (a larger disk for the copies): the
// start removes none of them, the two years old one included, and works.
TEST(DataFolderLeftoversStart, AFolderThatIsALinkToTheUsersFilesKeepsThemAll) {
  for (const char *linked : {"audio_sources", "card_imports", "preview_cache", "preview_cache/waveforms",
                             "preview_cache/prepared_audio", "preview_cache/thumbnails"}) {
    SCOPED_TRACE(linked);
    testing::TempDir dir;
    const fs::path music = dir / "Music", data = dir / "data";
    const std::vector<std::string> names = users_files();
    for (const std::string &name : names)
      testing::write_text_file(music / name, "the user's " + name);
    testing::write_aged_file(music / names.front(), "the user's " + names.front(), minutes(2 * 365 * 24 * 60));
    fs::create_directories((data / linked).parent_path());
    fs::create_directory_symlink(music, data / linked);

    const testing::Finished run = start_on(dir.path(), data);
    EXPECT_TRUE(run.exited_normally);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(QImage(path_to_qstring(dir / "shot.png")).size(), QSize(520, 720));
    EXPECT_TRUE(fs::is_symlink(data / linked));
    for (const std::string &name : names)
      EXPECT_EQ(testing::read_text_file(music / name), "the user's " + name);
  }
}

// The data folder itself may be a link the user chose: it and the folders in it are
// swept.
TEST(DataFolderLeftoversStart, ADataFolderGivenThroughALinkIsSwept) {
  testing::TempDir dir;
  const fs::path leftovers[] = {dir / "real" / "audio_sources" / (CACHE + ".wav." + TOKEN + ".tmp"),
                                dir / "real" / ("trial_assets.json." + TOKEN + ".tmp")};
  for (const fs::path &leftover : leftovers)
    testing::write_text_file(leftover, "left over");
  fs::create_directory_symlink(dir / "real", dir / "data");

  const testing::Finished run = start_on(dir.path(), dir / "data");
  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  for (const fs::path &leftover : leftovers)
    EXPECT_FALSE(fs::exists(leftover)) << leftover;
}

} // namespace
} // namespace nimbrel
