#include "trial_free_app/common/leftover_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_env.h"
#include "trial_free_app/common/temporary_names.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

bool is_ours(const std::string &name) { return temporary_target_name(name) == "ours.json"; }

class LeftoverFiles : public ::testing::Test {
protected:
  testing::TempDir dir_;
  fs::path folder_ = dir_ / "folder";
  fs::path leftover_ = temporary_path(folder_ / "ours.json", "0123456789abcdef");
  fs::path outside_ = dir_ / "outside.json";
};

// Only regular files of a matching name go: someone else's file, and a link, a FIFO
// or a folder of a matching name stay, and a link's target is never touched.
TEST_F(LeftoverFiles, RemovesOnlyRegularFilesOfAMatchingName) {
  testing::write_text_file(outside_, "outside");
  testing::write_text_file(leftover_, "left over");
  testing::write_text_file(folder_ / "ours.json", "kept");
  testing::write_text_file(folder_ / "theirs.json.0123456789abcdef.tmp", "someone else's");
  fs::create_symlink(outside_, temporary_path(folder_ / "ours.json", "1111111111111111"));
  ASSERT_EQ(::mkfifo(temporary_path(folder_ / "ours.json", "2222222222222222").c_str(), 0600), 0);
  fs::create_directories(temporary_path(folder_ / "ours.json", "3333333333333333") / "inside");

  remove_leftover_files(folder_, is_ours);
  EXPECT_EQ(testing::folder_entries(folder_),
            (Names{"ours.json", "ours.json.1111111111111111.tmp", "ours.json.2222222222222222.tmp",
                   "ours.json.3333333333333333.tmp", "theirs.json.0123456789abcdef.tmp"}));
  EXPECT_EQ(testing::read_text_file(outside_), "outside");
}

TEST_F(LeftoverFiles, ATreeSweepReachesInnerFoldersWithoutFollowingALinkToOne) {
  const fs::path inner = folder_ / "a" / "b";
  testing::write_text_file(temporary_path(inner / "ours.json", "0123456789abcdef"), "left over");
  testing::write_text_file(temporary_path(dir_ / "elsewhere" / "ours.json", "0123456789abcdef"), "not below");
  fs::create_directory_symlink(dir_ / "elsewhere", folder_ / "link");
  testing::write_text_file(leftover_, "left over");

  remove_leftover_files(folder_ / "a", is_ours); // flat: the inner folder is not looked into
  EXPECT_EQ(testing::folder_entries(inner).size(), 1u);
  remove_leftover_files(folder_, is_ours, {}, FolderDepth::tree);
  EXPECT_TRUE(testing::folder_entries(inner).empty());
  EXPECT_EQ(testing::folder_entries(folder_), (Names{"a", "link"}));
  EXPECT_EQ(testing::folder_entries(dir_ / "elsewhere").size(), 1u);
}

// In a shared folder a younger temporary file may be a live writer's: it stays.
TEST_F(LeftoverFiles, AMinimumAgeKeepsTheYoungerOnes) {
  const fs::path young = temporary_path(folder_ / "ours.json", "aaaaaaaaaaaaaaaa");
  testing::write_aged_file(young, "being written", std::chrono::minutes(9));
  testing::write_aged_file(leftover_, "left over", std::chrono::minutes(11));

  remove_leftover_files(folder_, is_ours, SHARED_FOLDER_LEFTOVER_AGE);
  EXPECT_EQ(testing::folder_entries(folder_), (Names{young.filename().string()}));
}

// Where the swept folder lies: `given`/a/b, with the entry at `link_at` (0 for
// `given` itself, 1 for a, 2 for b) a link into the real tree `held`/a/b, or to
// nothing; none when `link_at` is negative, and then `given` is `held`.
struct SweptPlace {
  fs::path given, folder;
};
SweptPlace place_with_link(const fs::path &dir, int link_at, bool dangling) {
  const fs::path held = dir / "held";
  fs::create_directories(held / "a" / "b");
  if (link_at < 0)
    return {held, held / "a" / "b"};
  const std::vector<std::string> names = {"a", "b"};
  fs::path entry = dir / "given", target = held;
  for (int i = 0; i < link_at; ++i) {
    fs::create_directories(entry);
    entry /= names[i];
    target /= names[i];
  }
  fs::create_directory_symlink(dangling ? dir / "nowhere" : target, entry);
  return {dir / "given", dir / "given" / "a" / "b"};
}

// Only a real folder is swept, without following a link: the folder itself, and below
// a given folder (which may itself be a link the user made) every folder down to it.
// What a link leads to keeps what it holds, at either depth.
TEST(LeftoverFilesRoots, AFolderThatIsALinkOrLiesInOneBelowTheGivenFolderIsNotSwept) {
  struct Case {
    const char *name;
    int link_at;
    bool dangling, with_given, swept;
  };
  const Case cases[] = {
      {"a real folder", -1, false, true, true},
      {"a real folder, nothing given", -1, false, false, true},
      {"the given folder a link", 0, false, true, true},
      {"a folder between the two a link", 1, false, true, false},
      {"the folder a link", 2, false, true, false},
      {"the folder a link, nothing given", 2, false, false, false},
      {"a link above the folder, nothing given", 1, false, false, true},
      {"the folder a dangling link", 2, true, true, false},
      {"the folder a dangling link, nothing given", 2, true, false, false},
  };
  for (const Case &test : cases)
    for (const FolderDepth depth : {FolderDepth::flat, FolderDepth::tree}) {
      SCOPED_TRACE(std::string(test.name) + (depth == FolderDepth::tree ? ", tree" : ", flat"));
      testing::TempDir dir;
      const SweptPlace place = place_with_link(dir.path(), test.link_at, test.dangling);
      const fs::path leftover = temporary_path(dir / "held" / "a" / "b" / "ours.json", "0123456789abcdef");
      testing::write_text_file(leftover, "left over");

      remove_leftover_files(place.folder, is_ours, {}, depth, test.with_given ? place.given : fs::path());
      EXPECT_EQ(fs::exists(leftover), !test.swept);
      EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
}

TEST_F(LeftoverFiles, AMissingFolderOrOneWhoseNameIsNotUtf8IsNoError) {
  remove_leftover_files(dir_ / "missing", is_ours);
  testing::write_text_file(dir_ / "a file", "not a folder");
  remove_leftover_files(dir_ / "a file", is_ours, {}, FolderDepth::tree);

  const fs::path odd = dir_ / "\xff\xfe folder";
  testing::write_text_file(temporary_path(odd / "ours.json", "0123456789abcdef"), "left over");
  testing::write_text_file(odd / "\xff.json.0123456789abcdef.tmp", "not ours");
  remove_leftover_files(odd, is_ours, {}, FolderDepth::tree);
  EXPECT_EQ(testing::folder_entries(odd), (Names{"\xff.json.0123456789abcdef.tmp"}));
}

} // namespace
} // namespace nimbrel
