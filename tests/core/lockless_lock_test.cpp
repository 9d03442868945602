// The data folder's lock where the file system gives no locks: this program's flock
// always fails with ENOLCK (no_file_locks.cpp), so the owner record decides.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/core/lock_race.h"
#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folder_lock.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::IsolatedFolders;

fs::path lock_in(const fs::path &folder) { return folder / DATA_FOLDER_LOCK_NAME; }

bool stands(const fs::path &path) { return fs::exists(fs::symlink_status(path)); }

std::string own_record() { return owner_record_text(this_lock_owner()); }

// A record of this machine, with the process id and boot id given.
std::string record_here(int64_t process_id, const std::string &boot_id) {
  LockOwner owner = this_lock_owner();
  owner.process_id = process_id;
  owner.boot_id = boot_id;
  return owner_record_text(owner);
}

TEST(LocklessDataFolderLock, TakesAFreshFolderWithItsRecordAndLogsThatThereAreNoLocks) {
  IsolatedFolders folders;
  {
    DataFolderLock lock;
    lock.take(folders.data());
    EXPECT_EQ(testing::read_text_file(lock_in(folders.data())), own_record());
  }
  EXPECT_FALSE(stands(lock_in(folders.data())));
  const Json logged = testing::logged_payload(folders.log(), "data_folder_has_no_locks");
  EXPECT_EQ(logged, Json({{"lock_file", path_to_text(lock_in(folders.data()))}, {"reason", "No locks available"}}));
}

// This process's own record names a running program, as another process's would.
TEST(LocklessDataFolderLock, ARunningOwnersRecordRefusesUntilItLetsGo) {
  IsolatedFolders folders;
  auto first = std::make_unique<DataFolderLock>();
  first->take(folders.data());
  DataFolderLock second;
  EXPECT_THROW(second.take(folders.data()), DataFolderInUseError);
  EXPECT_EQ(testing::read_text_file(lock_in(folders.data())), own_record());
  first.reset();
  EXPECT_NO_THROW(second.take(folders.data()));
}

TEST(LocklessDataFolderLock, AFileLeftBehindIsTakenOverWhateverItHolds) {
  const std::vector<std::pair<std::string, std::string>> leftovers = {
      {"empty", ""},
      {"cut short", "4242\nOst"},
      {"garbled", std::string("\xff\xfe\0\n\n\n", 6)},
      {"longer than a record", std::string(1 << 20, '7') + "\nOstrand\n" + host_name() + "\n"},
      {"a dead owner's", record_here(2147483646, this_lock_owner().boot_id)},
      {"a running process of another program",
       std::to_string(current_process_id()) + "\nnot-this-program\n" + host_name() + "\n"},
      {"from before the machine started anew", record_here(current_process_id(), "another-boot")}};
  for (const auto &[name, bytes] : leftovers) {
    SCOPED_TRACE(name);
    IsolatedFolders folders;
    testing::write_text_file(lock_in(folders.data()), bytes);
    DataFolderLock lock;
    lock.take(folders.data());
    EXPECT_EQ(testing::read_text_file(lock_in(folders.data())), own_record());
  }
}

// The record goes into a file of its own: the left-behind file's other name keeps it.
TEST(LocklessDataFolderLock, AFileLeftBehindUnderASecondNameKeepsItsBytesThere) {
  IsolatedFolders folders;
  const fs::path notes = folders.root() / "notes.txt";
  testing::write_text_file(notes, "my notes\n");
  fs::create_directories(folders.data());
  fs::create_hard_link(notes, lock_in(folders.data()));
  {
    DataFolderLock lock;
    lock.take(folders.data());
    EXPECT_EQ(testing::read_text_file(lock_in(folders.data())), own_record());
  }
  EXPECT_EQ(testing::read_text_file(notes), "my notes\n");
  EXPECT_EQ(fs::hard_link_count(notes), 1u);
}

TEST(LocklessDataFolderLock, ARecordOfAnotherMachineRefusesAndNamesIt) {
  IsolatedFolders folders;
  const std::string record = "4242\nOstrand\nstudio-pc\nother-machine\nother-boot\n";
  testing::write_text_file(lock_in(folders.data()), record);
  DataFolderLock lock;
  try {
    lock.take(folders.data());
    ADD_FAILURE() << "taken";
  } catch (const DataFolderInUseElsewhereError &error) {
    EXPECT_EQ(error.host(), "studio-pc");
    EXPECT_EQ(std::string(error.what()), "Nimbrel Free 已在執行：" + path_to_text(folders.data()) + "（studio-pc）");
  }
  EXPECT_EQ(testing::read_text_file(lock_in(folders.data())), record);
}

// Takers and holders that let go, all at once, with nothing but records and
// exclusive creation between them.
TEST(LocklessDataFolderLock, NeverTwoHoldersWhileTakersAndHoldersThatLetGoRace) {
  IsolatedFolders folders;
  const testing::LockRace race = testing::race_for_the_lock(folders.data(), 1000);
  EXPECT_EQ(race.most_holders_at_once, 1);
  EXPECT_GT(race.takes, 0);
  EXPECT_FALSE(stands(lock_in(folders.data())));
}

} // namespace
} // namespace nimbrel
