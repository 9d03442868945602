#include "trial_free_app/common/paths.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_env.h"

namespace nimbrel {
namespace {

TEST(Paths, LexicalNormalFormKeepsDoubleDots) {
  const std::pair<const char *, const char *> cases[] = {
      {"a//b/./c/", "a/b/c"}, {"/x/../y", "/x/../y"},     {"./a", "a"}, {"", "."}, {".", "."}, {"///", "/"},
      {"a/..", "a/.."},       {"/tmp/字卡/", "/tmp/字卡"}};
  for (const auto &[text, normal] : cases)
    EXPECT_EQ(lexical_normal_text(text), normal) << text;
}

TEST(Paths, RelativeUnderComparesWholeComponents) {
  EXPECT_EQ(relative_path_under("/L/Waveforms/k.png", "/L"), std::filesystem::path("Waveforms/k.png"));
  EXPECT_EQ(relative_path_under("/L//", "/L"), std::filesystem::path());
  EXPECT_EQ(relative_path_under("/Legacy/a", "/L"), std::nullopt);
  EXPECT_EQ(relative_path_under("/l/a", "/L"), std::nullopt); // case counts off Windows
  EXPECT_EQ(relative_path_under("name", "/L"), std::nullopt);
  EXPECT_TRUE(same_path_text("/a/./b/", "/a/b"));
  EXPECT_FALSE(same_path_text("/a/b/..", "/a"));
}

TEST(Paths, ModificationTimeHasNanoseconds) {
  testing::TempDir dir;
  const auto file = dir / "f";
  std::ofstream(file) << "x";
  struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(modification_time_ns(file), 1700000000987654321LL);
  EXPECT_EQ(modification_time_ns(dir / "missing"), std::nullopt);
}

TEST(Paths, CanonicalResolvesLinksOfExistingPart) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  EXPECT_EQ(canonical_path(dir / "link" / "missing.txt"),
            std::filesystem::canonical(dir.path()) / "real" / "missing.txt");
}

} // namespace
} // namespace nimbrel
