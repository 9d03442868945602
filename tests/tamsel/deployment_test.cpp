#include "trial_free_app/tamsel/backend_deployment.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

#include "tests/support/test_env.h"
#include "tests/tamsel/backend_error_text.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::backend_error_of;

// Inode numbers tell a file left alone from one written again.
ino_t inode_of(const fs::path &path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

class DeploymentTest : public ::testing::Test {
protected:
  DeploymentTest() {
    for (const char *name : BACKEND_FILE_NAMES)
      testing::write_text_file(sources / name, std::string("-- shipped ") + name + "\n");
  }
  // Resolve's Scripts folder on this machine (Linux).
  fs::path target() const { return folders.home() / ".local" / "share" / "DaVinciResolve" / "Fusion" / "Scripts"; }
  fs::path windows_target() const {
    return folders.app_data() / "Blackmagic Design" / "DaVinci Resolve" / "Support" / "Fusion" / "Scripts";
  }
  std::map<std::string, ino_t> target_inodes() const {
    // Listing throws when the folder does not exist, so call this only after an install has
    // created it.
    std::map<std::string, ino_t> inodes;
    for (const auto &entry : fs::directory_iterator(target()))
      inodes[entry.path().filename().string()] = inode_of(entry.path());
    return inodes;
  }

  testing::IsolatedFolders folders;
  testing::TempDir sources;
};

TEST_F(DeploymentTest, CreatesTheScriptsFolderAndCopiesAllFourFlat) {
  const auto [updated, folder] = install_trial_backend_from(sources.path());
  EXPECT_TRUE(updated);
  EXPECT_EQ(folder, target());
  ASSERT_EQ(target_inodes().size(), 4u) << "the four files, no temporary file";
  for (const char *name : BACKEND_FILE_NAMES)
    EXPECT_EQ(testing::read_text_file(target() / name), testing::read_text_file(sources / name));
}

TEST_F(DeploymentTest, WritesOnlyFilesWhoseBytesDiffer) {
  install_trial_backend_from(sources.path());
  const auto first = target_inodes();
  // A target dated an hour ahead shows that the decision rests on content, not on dates.
  fs::last_write_time(target() / BACKEND_FILE_NAMES[0], fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(install_trial_backend_from(sources.path()), std::make_pair(false, target()));
  EXPECT_EQ(target_inodes(), first) << "equal bytes are never rewritten, whatever their date";

  const fs::path changed = target() / "Tessora_FreeBackendProbe.py";
  // Changing one character keeps the length, so a comparison of sizes alone would miss the
  // difference.
  std::string same_size = testing::read_text_file(sources / "Tessora_FreeBackendProbe.py");
  same_size[0] = '#';
  testing::write_text_file(changed, same_size);
  // Taken after the edit, so that any later change of inode comes from the install and not from
  // the test's own write.
  const auto before = target_inodes();
  EXPECT_EQ(install_trial_backend_from(sources.path()), std::make_pair(true, target()));
  EXPECT_EQ(testing::read_text_file(changed), testing::read_text_file(sources / "Tessora_FreeBackendProbe.py"));
  auto after = target_inodes();
  EXPECT_NE(after.at("Tessora_FreeBackendProbe.py"), before.at("Tessora_FreeBackendProbe.py"));
  // The replaced file is removed from both maps, and the other three must then match exactly.
  after.erase("Tessora_FreeBackendProbe.py");
  auto untouched = before;
  untouched.erase("Tessora_FreeBackendProbe.py");
  EXPECT_EQ(after, untouched);
}

// The platform is a parameter, so the Windows and macOS paths can be checked on Linux too.
TEST_F(DeploymentTest, EachPlatformHasItsScriptsFolder) {
  const fs::path home = folders.home();
  EXPECT_EQ(resolve_scripts_folder(PlatformKind::other), target());
  EXPECT_EQ(resolve_scripts_folder(PlatformKind::windows), windows_target());
  EXPECT_EQ(resolve_scripts_folder(PlatformKind::macos),
            home / "Library" / "Application Support" / "Blackmagic Design" / "DaVinci Resolve" / "Fusion" / "Scripts");
  EXPECT_EQ(resolve_scripts_folder(), target()) << "this machine runs Linux";
}

TEST_F(DeploymentTest, ABlankAppDataStopsTheWindowsDeploymentBeforeAnythingIsTouched) {
  for (const std::optional<std::string> &blank :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t ")}) {
    testing::ScopedEnv app_data("APPDATA", blank);
    EXPECT_EQ(backend_error_of([&] { install_trial_backend_from(sources.path(), PlatformKind::windows); }),
              "Windows APPDATA 路徑不存在，無法部署 Resolve backend。");
    EXPECT_EQ(install_trial_backend_from(sources.path()).second, target()) << "Linux never reads APPDATA";
  }
  // Joining an empty base would give a relative path, and the scripts would land in the working
  // directory.
  EXPECT_FALSE(fs::exists("Blackmagic Design"));
  EXPECT_FALSE(fs::exists(folders.app_data()));
}

TEST_F(DeploymentTest, AppDataIsUsedTrimmed) {
  // The inner guard hides the fixture's value and restores it at the end of the test.
  testing::ScopedEnv app_data("APPDATA", "  " + folders.app_data().string() + "\t");
  EXPECT_EQ(install_trial_backend_from(sources.path(), PlatformKind::windows).second, windows_target());
  EXPECT_EQ(testing::folder_entries(windows_target()).size(), 4u);
}

// Scripts are handled one at a time in list order, and the first missing one stops the run without
// undoing earlier copies. Without the probe script, the two before it are written and the protocol
// file after it is not.
TEST_F(DeploymentTest, AMissingScriptIsNamedAfterTheOnesBeforeItAreWritten) {
  const struct {
    std::vector<const char *> missing;
    const char *named;
    std::vector<std::string> written;
  } cases[] = {
      {{"Tessora_FreeBackendProbe.py"},
       "Tessora_FreeBackendProbe.py",
       {"Tessora_FreeBackendLauncher.py", "Tessora_FreeBackendProbe.scriptlib"}},
      {{BACKEND_FILE_NAMES.begin(), BACKEND_FILE_NAMES.end()}, "Tessora_FreeBackendProbe.scriptlib", {}},
  };
  for (const auto &missing : cases) {
    SCOPED_TRACE(missing.named);
    // Starts each case with no target. When all scripts are missing, the listing below still needs
    // the folder, so it must be created before the first script is looked up.
    fs::remove_all(target());
    testing::TempDir partial;
    for (const char *name : BACKEND_FILE_NAMES)
      if (std::find(missing.missing.begin(), missing.missing.end(), std::string_view(name)) == missing.missing.end())
        fs::copy_file(sources / name, partial / name);
    EXPECT_EQ(backend_error_of([&] { install_trial_backend_from(partial.path()); }),
              std::string("免費版 EXE 缺少 backend 元件：") + missing.named);
    // The map yields names in sorted order, so the expected lists are sorted too and do not show
    // the order of copying.
    std::vector<std::string> written;
    for (const auto &[name, inode] : target_inodes())
      written.push_back(name);
    EXPECT_EQ(written, missing.written);
  }
  fs::remove(sources / "resolve_backend_protocol.py");
  fs::create_directory(sources / "resolve_backend_protocol.py");
  EXPECT_EQ(backend_error_of([&] { install_trial_backend_from(sources.path()); }),
            "免費版 EXE 缺少 backend 元件：resolve_backend_protocol.py")
      << "a folder is not a script";
}

// Each deployed file goes through a new temporary file under a random name: what an
// earlier run left or someone planted at a predictable name is never written through.
TEST_F(DeploymentTest, TemporaryFilesAreMadeNewAndNeverWrittenThrough) {
  install_trial_backend_from(sources.path());
  const fs::path stale_target = target() / "Tessora_FreeBackendLauncher.py";
  const fs::path outside = sources / "outside.txt";
  testing::write_text_file(stale_target, "old launcher");
  testing::write_text_file(outside, "outside");
  fs::create_symlink(outside, target() / "Tessora_FreeBackendLauncher.py.tessora_trial_tmp");
  testing::write_text_file(target() / "resolve_backend_protocol.py.tessora_trial_tmp", "left over");

  EXPECT_TRUE(install_trial_backend_from(sources.path()).first);
  EXPECT_EQ(testing::read_text_file(stale_target), testing::read_text_file(sources / "Tessora_FreeBackendLauncher.py"));
  EXPECT_EQ(testing::read_text_file(outside), "outside");
  EXPECT_EQ(testing::read_text_file(target() / "resolve_backend_protocol.py.tessora_trial_tmp"), "left over");
  EXPECT_EQ(testing::folder_entries(target()).size(), 6u) << "the four scripts and the two planted names";
}

// Other starts of the program may be deploying into the same folder: only the
// scripts' temporary files that have lain there for ten minutes go.
TEST_F(DeploymentTest, RemovesTheScriptsOldTemporaryFilesThatAKilledStartLeft) {
  using std::chrono::minutes;
  const std::string token = "0123456789abcdef";
  const fs::path outside = sources / "outside.txt";
  testing::write_aged_file(outside, "outside", minutes(11)); // so that only its being a link keeps the link
  for (const char *name : BACKEND_FILE_NAMES)
    testing::write_aged_file(target() / (name + ("." + token + ".tessora_trial_tmp")), "left over", minutes(11));
  const std::vector<std::string> kept = {
      "Tessora_FreeBackendProbe.py.aaaaaaaaaaaaaaaa.tessora_trial_tmp", // another start's, being written
      "Other.py.0123456789abcdef.tessora_trial_tmp",                    // no script of ours
      "Tessora_FreeBackendProbe.py.0123456789abcdef.tmp",
      "Tessora_FreeBackendProbe.py.tessora_trial_tmp",
      "Tessora_FreeBackendProbe.py.1234.tessora_trial_tmp",
      "Tessora_FreeBackendLauncher.py.bbbbbbbbbbbbbbbb.tessora_trial_tmp", // a link
  };
  testing::write_aged_file(target() / kept[0], "being written", minutes(9));
  for (size_t i = 1; i + 1 < kept.size(); ++i)
    testing::write_aged_file(target() / kept[i], "someone else's", minutes(11));
  fs::create_symlink(outside, target() / kept.back());

  install_trial_backend_from(sources.path());
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), BACKEND_FILE_NAMES.begin(), BACKEND_FILE_NAMES.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing::folder_entries(target()), expected);
  EXPECT_EQ(testing::read_text_file(outside), "outside");
}

TEST_F(DeploymentTest, AFolderInPlaceOfATargetFailsAsAFileSystemError) {
  fs::create_directories(target() / "Tessora_FreeBackendProbe.scriptlib" / "inside");
  EXPECT_THROW(install_trial_backend_from(sources.path()), FileSystemError);
  EXPECT_EQ(testing::folder_entries(target()), (std::vector<std::string>{"Tessora_FreeBackendProbe.scriptlib"}))
      << "no temporary file stays";
}

TEST(BundledScripts, LieBesideTheLibraryInADevelopmentRun) {
  // The build supplies the library's folder; it is made canonical so that links or relative parts
  // do not upset the comparison.
  const fs::path library = canonical_path(TAMSEL_LIBRARY_DIR);
  EXPECT_EQ(_resource_root(), library);
  EXPECT_EQ(bundled_backend_dir(), library / "trial_backend");
}

} // namespace
} // namespace nimbrel
