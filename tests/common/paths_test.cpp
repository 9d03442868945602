/*
 * Checks the path helpers that work on text alone, under both POSIX and Windows rules chosen by an
 * argument, so the Windows cases run on any system. The last two tests use real files instead, for
 * modification times and symbolic links. The text helpers never look at the disk, which is why
 * ".." is kept and a path can be compared without existing.
 */
#include "trial_free_app/common/paths.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "tests/support/test_env.h"

namespace nimbrel {
namespace {

TEST(Paths, LexicalNormalFormKeepsDoubleDots) {
  // "/x/../y" must stay as it is: if x is a link, its parent may be another folder than the root.
  // Under these rules a backslash and "C:" are ordinary characters, and a leading double slash
  // shrinks to one.
  const std::pair<const char *, const char *> cases[] = {{"a//b/./c/", "a/b/c"},
                                                         {"/x/../y", "/x/../y"},
                                                         {"./a", "a"},
                                                         {"", "."},
                                                         {".", "."},
                                                         {"///", "/"},
                                                         {"a/..", "a/.."},
                                                         {"/tmp/字卡/", "/tmp/字卡"},
                                                         {"a\\b", "a\\b"},
                                                         {"C:/x", "C:/x"},
                                                         {"//server/x", "/server/x"}};
  for (const auto &[text, normal] : cases)
    EXPECT_EQ(lexical_normal_text(text, PathRules::posix), normal) << text;
}

TEST(Paths, LexicalNormalFormUnderWindowsRules) {
  // "C:" and "C:\" stay apart because only the second is the drive's root, whereas a share's root
  // loses its last separator. Both slash kinds become backslashes, but the case of the drive
  // letter is kept.
  const std::pair<const char *, const char *> cases[] = {
      {"C:/Users//me/./x/", "C:\\Users\\me\\x"},
      {"c:\\a/..\\b", "c:\\a\\..\\b"},
      {"C:", "C:"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"C:x/y", "C:x\\y"}, // relative to the drive's current folder
      {"/a//b", "\\a\\b"},
      {"a/", "a"},
      {"", "."},
      {"\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"//server/share//x/", "\\\\server\\share\\x"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
      {"\\\\?\\C:\\x", "\\\\?\\C:\\x"},
      {"\\\\\\x", "\\x"},
  };
  for (const auto &[text, normal] : cases)
    EXPECT_EQ(lexical_normal_text(text, PathRules::windows), normal) << text;
}

TEST(Paths, RelativeComponentsCompareWholeComponents) {
  using Parts = std::vector<std::string>;
  // An empty list and nullopt mean different things: "/L//" is the root itself, while "/Legacy/a"
  // lies outside "/L" although its text begins with it. Windows rules ignore case and the kind of
  // slash, yet drive, server and share must agree, and a drive-relative "C:Legacy" is not under
  // "C:\Legacy".
  const struct {
    const char *path, *root;
    PathRules rules;
    std::optional<Parts> relative;
  } cases[] = {
      {"/L/Waveforms/k.png", "/L", PathRules::posix, Parts{"Waveforms", "k.png"}},
      {"/L//", "/L", PathRules::posix, Parts{}},
      {"/Legacy/a", "/L", PathRules::posix, std::nullopt},
      {"/l/a", "/L", PathRules::posix, std::nullopt}, // case counts off Windows
      {"name", "/L", PathRules::posix, std::nullopt},
      {"L/a", "/L", PathRules::posix, std::nullopt},
      {"c:/users/ME/Legacy\\a", "C:\\Users\\me\\legacy", PathRules::windows, Parts{"a"}},
      {"C:Legacy\\a", "C:\\Legacy", PathRules::windows, std::nullopt},
      {"D:\\Legacy\\a", "C:\\Legacy", PathRules::windows, std::nullopt},
      {"\\\\NAS\\Share\\legacy\\a\\b", "//nas/share/Legacy", PathRules::windows, Parts{"a", "b"}},
      {"\\nas\\share\\legacy\\a", "\\\\nas\\share\\legacy", PathRules::windows, std::nullopt},
      {"\\\\nas\\other\\legacy\\a", "\\\\nas\\share\\legacy", PathRules::windows, std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(relative_components(c.path, c.root, c.rules), c.relative) << c.path << " under " << c.root;
  EXPECT_EQ(relative_path_under("/L/Waveforms/k.png", "/L"), std::filesystem::path("Waveforms/k.png"));
  EXPECT_TRUE(same_path_text(std::filesystem::path("/a/./b/"), std::filesystem::path("/a/b")));
  // The two would name the same folder only if b were no link, so the text comparison says no.
  EXPECT_FALSE(same_path_text(std::filesystem::path("/a/b/.."), std::filesystem::path("/a")));
  EXPECT_TRUE(same_path_text("C:/A/b", "c:\\a\\B\\", PathRules::windows));
  EXPECT_FALSE(same_path_text("C:/A/b", "c:\\a\\B\\", PathRules::posix));
  EXPECT_EQ(joined_path_text("\\\\nas\\share", {"a", "b.wav"}, PathRules::windows), "\\\\nas\\share\\a\\b.wav");
  // With an empty root the parts are joined without a leading slash, so the result stays relative.
  EXPECT_EQ(joined_path_text("", {"a", "b"}, PathRules::posix), "a/b");
}

TEST(Paths, ModificationTimeHasNanoseconds) {
  testing::TempDir dir;
  const auto file = dir / "f";
  std::ofstream(file) << "x";
  // Both times share the same second, so only the nanoseconds tell the modification time, in the
  // second entry, from the access time.
  struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(modification_time_ns(file), 1700000000987654321LL);
  // A missing file gives an empty result rather than an error.
  EXPECT_EQ(modification_time_ns(dir / "missing"), std::nullopt);
}

TEST(Paths, CanonicalResolvesLinksOfExistingPart) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  // The link is resolved and the part that does not exist is appended as written. The expected
  // path starts from the canonical temporary folder, since that folder may itself be reached
  // through a link.
  EXPECT_EQ(canonical_path(dir / "link" / "missing.txt"),
            std::filesystem::canonical(dir.path()) / "real" / "missing.txt");
}

} // namespace
} // namespace nimbrel
