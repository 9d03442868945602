#include "trial_free_app/main/store/data_folder_leftovers.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "tests/support/test_env.h"
#include "trial_free_app/main/core/data_folders.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

const std::string TOKEN = "0123456789abcdef";
const std::string CACHE = "00112233445566778899aabb"; // an audio cache token

// Every entry below `folder`, as paths relative to it.
std::set<std::string> tree_entries(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory())
      names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

// The data folder is this run's alone: every temporary file of the program's names
// goes, whatever its age; every other entry stays, and a link or a FIFO of such a
// name is neither removed nor followed.
TEST(DataFolderLeftovers, TheProgramsTemporaryFilesGoAndEverythingElseStays) {
  testing::IsolatedFolders folders;
  testing::TempDir media;
  const fs::path outside = media / "outside.wav";
  testing::write_text_file(outside, "outside");
  testing::write_text_file(media / ("card_readable_v1.png." + TOKEN + ".tmp"), "a still's folder of its own");
  const std::vector<std::string> removed = {
      "card_imports/20250101_000000_abcdef01/card_readable_v1.png." + TOKEN + ".tmp",
      "card_imports/old/sub/still.png." + TOKEN + ".tmp", // a migrated tree's
      "audio_sources/" + CACHE + ".wav." + TOKEN + ".tmp",
      "audio_sources/old/hit.wav." + TOKEN + ".tmp",
      "preview_cache/waveforms/" + CACHE + "_320x96." + TOKEN + ".tmp.png",
      "preview_cache/waveforms/old.png." + TOKEN + ".tmp",
      "preview_cache/prepared_audio/" + CACHE + "_n6_0_full." + TOKEN + ".tmp.wav",
      "preview_cache/prepared_audio/" + CACHE + "_p2_5_in12_out59.wav." + TOKEN + ".tmp",
      "preview_cache/thumbnails/7f3a.png." + TOKEN + ".tmp",
  };
  const std::vector<std::string> kept = {
      "card_imports/20250101_000000_abcdef01/card.png",
      "card_imports/notes.1234.tmp",
      "audio_sources/" + CACHE + ".wav",
      "audio_sources/" + CACHE + ".wav.4194305.tmp",
      "audio_sources/" + CACHE + ".wav." + TOKEN + ".tmp.part",
      "preview_cache/waveforms/" + CACHE + "_320x96." + TOKEN + ".tmp.wav",
      "preview_cache/waveforms/someone." + TOKEN + ".tmp.png",
      "preview_cache/prepared_audio/" + CACHE + "_n6_0_full." + TOKEN + ".tmp.png",
      "preview_cache/thumbnails/7f3a.jpg." + TOKEN + ".tmp",
      "preview_cache/thumbnails/inner/7f3a.png." + TOKEN + ".tmp",
      "preview_cache/loose.png." + TOKEN + ".tmp",
      "notes.json." + TOKEN + ".tmp",
  };
  for (const auto *names : {&removed, &kept})
    for (const std::string &name : *names)
      testing::write_text_file(folders.data() / name, "bytes");
  const std::string link = "audio_sources/" + CACHE + ".wav.1111111111111111.tmp";
  const std::string fifo = "preview_cache/waveforms/" + CACHE + "_320x96.2222222222222222.tmp.png";
  fs::create_symlink(outside, folders.data() / link);
  ASSERT_EQ(::mkfifo((folders.data() / fifo).c_str(), 0600), 0);

  remove_data_folder_leftovers();
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({link, fifo});
  EXPECT_EQ(tree_entries(folders.data()), expected);
  EXPECT_EQ(testing::read_text_file(outside), "outside");
  EXPECT_EQ(testing::folder_entries(media.path()).size(), 2u);
}

} // namespace
} // namespace nimbrel
