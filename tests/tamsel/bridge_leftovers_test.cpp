/*
 * Checks which files remove_leftover_bridge_files deletes from the bridge folder. Each test plants
 * files with a chosen name and age in an isolated folder, runs the cleanup once and looks at what
 * remains.
 */
#include "trial_free_app/tamsel/bridge_leftovers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/test_env.h"
#include "trial_free_app/tamsel/bridge_folder.h"
#include "trial_free_app/tamsel/resolve_protocol.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using std::chrono::minutes;
using Names = std::vector<std::string>;

const char REQUEST_ID[] = "0123456789abcdef0123456789abcdef";

class BridgeLeftovers : public ::testing::Test {
protected:
  // `folders` is initialised before this body runs, so the folder prepared here lies inside the
  // test's own temporary root.
  BridgeLeftovers() { prepare_bridge_folder(folder()); }
  fs::path folder() const { return bridge_state_dir(); }
  void plant(const std::string &name, minutes age) { testing::write_aged_file(folder() / name, "{}", age); }

  testing::IsolatedFolders folders;
};

// Every copy of the program the user runs shares the folder: only the client's own
// names that have lain there for ten minutes go; what the scripts write stays.
TEST_F(BridgeLeftovers, OldTemporaryAndClaimedFilesOfTheClientGo) {
  plant("free_backend_probe_command.json.0123456789abcdef.tmp", minutes(11));
  plant(std::string("free_backend_probe_result.json.4194305.") + REQUEST_ID + ".read", minutes(11));
  // Near misses of the client's names: an extra ending, a letter before the number, an id that is
  // too short, or another base name. One has a matching name but is too young.
  const Names kept = {
      "free_backend_probe_command.json",
      "free_backend_probe_command.json.aaaaaaaaaaaaaaaa.tmp", // a live call's
      std::string("free_backend_probe_result.json.12.") + REQUEST_ID + ".read.keep",
      std::string("free_backend_probe_result.json.x12.") + REQUEST_ID + ".read",
      "free_backend_probe_result.json.12.0123.read",
      "free_backend_probe_state.json.k2x9_a1b.tmp", // the scripts' own
      "free_backend_probe_state.json.0123456789abcdef.tmp",
      "other_command.json.0123456789abcdef.tmp",
  };
  // Nine minutes is below the limit of ten. The others are eleven minutes old, so only their names
  // can save them.
  plant(kept[1], minutes(9));
  for (const std::string &name : kept)
    if (name != kept[1])
      plant(name, minutes(11));

  remove_leftover_bridge_files();
  // folder_entries returns sorted names, so the expected list is sorted too. Equality shows both
  // that the two old files went and that nothing else did.
  Names expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing::folder_entries(folder()), expected);
}

TEST_F(BridgeLeftovers, AFolderOfAnotherUserIsNotTouched) {
  plant("free_backend_probe_command.json.0123456789abcdef.tmp", minutes(11));
  // A group of -1 leaves the group unchanged.
  if (::chown(folder().c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "only root can give the folder to another user";
  remove_leftover_bridge_files();
  // The first test shows a file of this name and age being removed, so here only the owner of the
  // folder can have kept it.
  EXPECT_EQ(testing::folder_entries(folder()).size(), 1u);
}

} // namespace
} // namespace nimbrel
