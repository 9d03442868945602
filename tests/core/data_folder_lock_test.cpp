#include "trial_free_app/main/core/data_folder_lock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/core/lock_race.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

fs::path lock_in(const fs::path &folder) { return folder / DATA_FOLDER_LOCK_NAME; }

bool stands(const fs::path &path) { return fs::exists(fs::symlink_status(path)); }

// What a start killed at any moment, or cut off by a power cut, leaves behind: files
// that no program holds, however little or much of an owner they hold.
TEST(DataFolderLock, TakesOverALockFileThatNoProgramHoldsWhateverItHolds) {
  const std::vector<std::pair<std::string, std::string>> leftovers = {
      {"empty", ""},
      {"short", "12"},
      {"garbled", std::string("\xff\xfe\0\n\n\n", 6)},
      {"a dead owner's", "2147483646\nOstrand\n" + host_name() + "\n"},
      {"huge", std::string(16 << 20, '7')}};
  for (const auto &[name, bytes] : leftovers) {
    SCOPED_TRACE(name);
    TempDir dir;
    testing::write_text_file(lock_in(dir.path()), bytes);
    {
      DataFolderLock lock;
      lock.take(dir.path());
      const std::string owner = testing::read_text_file(lock_in(dir.path()));
      EXPECT_EQ(owner.substr(0, owner.find('\n')), std::to_string(current_process_id()));
    }
    EXPECT_FALSE(stands(lock_in(dir.path()))) << "removed once let go";
  }
}

// The owner goes into a file of the lock's name alone: a free file there that has a
// second name is replaced, and keeps its bytes under that name.
TEST(DataFolderLock, AFreeFileWithASecondNameIsReplacedAndKeepsItsBytes) {
  TempDir dir;
  const fs::path notes = dir / "notes.txt";
  testing::write_text_file(notes, "my notes\n");
  fs::create_hard_link(notes, lock_in(dir.path()));
  {
    DataFolderLock lock;
    lock.take(dir.path());
    EXPECT_EQ(fs::hard_link_count(lock_in(dir.path())), 1u);
    EXPECT_EQ(testing::read_text_file(lock_in(dir.path())), owner_record_text(this_lock_owner()));
  }
  EXPECT_EQ(testing::read_text_file(notes), "my notes\n");
  EXPECT_EQ(fs::hard_link_count(notes), 1u);
  EXPECT_FALSE(stands(lock_in(dir.path())));
}

// A version of the program that locks with QLockFile reads a running owner from the
// file and does not take it.
TEST(DataFolderLock, AQLockFileSeesARunningOwnerAndCannotTakeIt) {
  TempDir dir;
  DataFolderLock lock;
  lock.take(dir.path());

  QLockFile earlier(path_to_qstring(lock_in(dir.path())));
  earlier.setStaleLockTime(0);
  EXPECT_FALSE(earlier.tryLock(0));
  EXPECT_EQ(earlier.error(), QLockFile::LockFailedError);
  qint64 pid = 0;
  QString host, application;
  ASSERT_TRUE(earlier.getLockInfo(&pid, &host, &application));
  EXPECT_EQ(pid, current_process_id());
  EXPECT_EQ(host.toStdString(), host_name());
  EXPECT_EQ(application, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EXPECT_TRUE(stands(lock_in(dir.path())));
}

// Any other open of the file counts as another program, this process's own included;
// a refused take changes nothing in the holder's file.
TEST(DataFolderLock, ASecondTakeIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  auto first = std::make_unique<DataFolderLock>();
  first->take(dir.path());
  const std::string owner = testing::read_text_file(lock_in(dir.path()));

  DataFolderLock second;
  try {
    second.take(dir.path());
    ADD_FAILURE() << "taken twice";
  } catch (const DataFolderInUseError &error) {
    EXPECT_EQ(std::string(error.what()), "Nimbrel Free 已在執行：" + path_to_text(dir.path()));
  }
  EXPECT_EQ(testing::read_text_file(lock_in(dir.path())), owner);

  first.reset();
  EXPECT_NO_THROW(second.take(dir.path()));
}

// A folder name whose bytes are not UTF-8 (Linux) holds its lock like any other.
TEST(DataFolderLock, AFolderNameThatIsNotUtf8HoldsItsLock) {
  TempDir dir;
  const fs::path folder = dir / "data\xff\xfe";
  {
    DataFolderLock lock;
    lock.take(folder);
    EXPECT_TRUE(fs::is_regular_file(lock_in(folder)));
    DataFolderLock second;
    EXPECT_THROW(second.take(folder), DataFolderInUseError);
  }
  EXPECT_FALSE(stands(lock_in(folder)));
}

// What stands at the lock's name and is no file is refused as it is: neither opened
// for waiting (a FIFO), nor followed (a link), nor removed.
TEST(DataFolderLock, SomethingOtherThanAFileAtItsNameIsRefusedAndLeftAlone) {
  for (const std::string kind : {"fifo", "link", "dangling link", "folder"}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    const fs::path lock_file = lock_in(dir / "data"), outside = dir / "outside.txt";
    fs::create_directories(dir / "data");
    testing::write_text_file(outside, "outside");
    if (kind == "fifo")
      ASSERT_EQ(::mkfifo(lock_file.c_str(), 0600), 0);
    else if (kind == "folder")
      fs::create_directories(lock_file);
    else
      fs::create_symlink(kind == "link" ? outside : dir / "missing", lock_file);

    DataFolderLock lock;
    try {
      lock.take(dir / "data");
      ADD_FAILURE() << "taken";
    } catch (const LockNameTakenError &error) {
      EXPECT_EQ(std::string(error.what()), "not a regular file: '" + path_to_text(lock_file) + "'");
    }
    const fs::file_status status = fs::symlink_status(lock_file);
    EXPECT_EQ(status.type(), kind == "fifo"     ? fs::file_type::fifo
                             : kind == "folder" ? fs::file_type::directory
                                                : fs::file_type::symlink);
    EXPECT_EQ(testing::read_text_file(outside), "outside");
    EXPECT_FALSE(stands(dir / "missing"));
  }
}

// Takers and holders that let go, all at once: a holder removes its file while it
// still holds it, so a taker that opened the file before must not count its own lock
// on a file that has lost its name.
TEST(DataFolderLock, NeverTwoHoldersWhileTakersAndHoldersThatLetGoRace) {
  TempDir dir;
  const testing::LockRace race = testing::race_for_the_lock(dir.path(), 5000);
  EXPECT_EQ(race.most_holders_at_once, 1);
  EXPECT_GT(race.takes, 0);
  EXPECT_FALSE(stands(lock_in(dir.path())));
}

} // namespace
} // namespace nimbrel
