/*
 * Exercises atomic replacing, copying and comparing of files, and the making of folders, on real
 * files in a temporary folder of each test's own. Content first goes to a temporary file beside
 * the target and is then renamed onto it, so the tests make one of those two steps fail by putting
 * a folder where it needs a file. After a failure they look at the target, the error or the list
 * of names left in the folder.
 */
#include "trial_free_app/common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_env.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto target = dir / "store.json";
  write_file_atomically(target, "old");
  write_file_atomically(target, "new content");
  EXPECT_EQ(read_file_bytes(target), "new content");
  // The temporary name is the target's full name plus the process id, so process 1234 writes
  // store.json.1234.tmp in the same folder. Staying in that folder keeps the rename within one
  // file system.
  EXPECT_EQ(process_temp_path(target), dir / ("store.json." + std::to_string(::getpid()) + ".tmp"));
  EXPECT_FALSE(fs::exists(process_temp_path(target)));
}

TEST(AtomicFile, FailuresNameThePathAndKeepTheTarget) {
  testing::TempDir dir;
  const auto target = dir / "store.json";
  write_file_atomically(target, "kept");
  fs::create_directory(process_temp_path(target)); // a folder where the temporary file must go
  try {
    write_file_atomically(target, "lost");
    FAIL() << "no error";
  } catch (const FileSystemError &error) {
    // The message has to name the temporary path, because opening that path is the step that
    // failed. The target's own path is the start of it, so a reader of the error sees both.
    EXPECT_NE(std::string(error.what()).find(process_temp_path(target).string()), std::string::npos);
  }
  EXPECT_EQ(read_file_bytes(target), "kept");
  EXPECT_THROW(read_file_bytes(dir / "missing"), FileSystemError);
  // Opening a folder for reading can succeed on Linux and only the read then fails, so a check of
  // the open alone would not be enough to raise this error.
  EXPECT_THROW(read_file_bytes(dir.path()), FileSystemError);
}

// Both forms replace whole; a failed write or rename removes the temporary file it
// made, but never what stood in its way.
TEST(AtomicFile, FailedReplacesRemoveTheirOwnTemporaryFile) {
  for (const Durability durability : {Durability::durable, Durability::atomic_only}) {
    testing::TempDir dir;
    const auto target = dir / "result.json";
    write_file_atomically(target, "first", durability);
    write_file_atomically(target, "second", durability);
    EXPECT_EQ(read_file_bytes(target), "second");

    // The file has to go first, since create_directories cannot make a folder below a regular
    // file.
    fs::remove(target);
    fs::create_directories(target / "inside"); // the rename cannot replace a folder
    EXPECT_THROW(write_file_atomically(target, "lost", durability), FileSystemError);
    // Here the temporary file could be written and only the rename failed, so a lone result.json
    // in the list shows that the written file was removed again.
    EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"result.json"}));

    fs::create_directories(process_temp_path(target) / "inside"); // the write cannot open it
    EXPECT_THROW(write_file_atomically(target, "lost", durability), FileSystemError);
    // The folder in the way was not made by this write, so the cleanup must leave it and its
    // content alone.
    EXPECT_TRUE(fs::is_directory(process_temp_path(target) / "inside"));
  }
}

TEST(AtomicFile, TemporaryFileStaysOnlyUntilRenamedOrDropped) {
  testing::TempDir dir;
  const auto target = dir / "store.json";
  {
    // The constructor already puts the whole content on disk under the temporary path while the
    // target does not exist yet. A caller can therefore check the written file before it commits
    // to the rename.
    TemporaryFile temp(target, "checked first", Durability::durable);
    EXPECT_EQ(read_file_bytes(temp.path()), "checked first");
    EXPECT_FALSE(fs::exists(target));
  }
  // Leaving the scope without a rename drops the file, so nothing remains in the folder.
  EXPECT_TRUE(testing::folder_entries(dir.path()).empty());
  TemporaryFile temp(target, "kept", Durability::durable);
  temp.rename_onto_target();
  // The listing is taken while `temp` still lives, so the single name comes from the rename itself
  // and not from the destructor's cleanup.
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"store.json"}));
  EXPECT_EQ(read_file_bytes(target), "kept");
}

TEST(AtomicFile, FileHoldsBytesComparesTheWholeFile) {
  testing::TempDir dir;
  const std::string big(200000, 'a'); // several pieces of reading
  std::string changed_late = big;
  // The only difference lies at byte 150000 of 200000, so a comparison that stopped after an early
  // piece would wrongly report a match.
  changed_late[150000] = 'b';
  const struct {
    std::string file, bytes;
    bool holds;
  } cases[] = {{"", "", true},         {"abc", "abc", true}, {"abc", "ab", false},       {"ab", "abc", false},
               {"abc", "abd", false},  {big, big, true},     {big, changed_late, false}, {big, big.substr(1), false},
               {big + "x", big, false}};
  // A common prefix is not enough in either direction: "abc" against "ab" and "ab" against "abc"
  // both give false. With big.substr(1) all 199999 bytes agree and only the length differs.
  for (const auto &comparison : cases) {
    testing::write_text_file(dir / "file", comparison.file);
    EXPECT_EQ(file_holds_bytes(dir / "file", comparison.bytes), comparison.holds)
        << comparison.file.size() << " vs " << comparison.bytes.size();
  }
  // A missing file is an error even against empty bytes; it does not count as an empty file that
  // matches.
  EXPECT_THROW(file_holds_bytes(dir / "missing", ""), FileSystemError);
  EXPECT_THROW(file_holds_bytes(dir.path(), ""), FileSystemError);
}

TEST(AtomicFile, CopyKeepsContentAndTimesAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto source = dir / "sound.wav";
  testing::write_text_file(source, "RIFF");
  // The first entry is the access time and the second the modification time. Their seconds differ,
  // so a mix-up of the two would show in the check of the copy.
  const struct timespec times[2] = {{1600000000, 111}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  copy_file_atomically(source, dir / "copy.wav");
  EXPECT_EQ(read_file_bytes(dir / "copy.wav"), "RIFF");
  EXPECT_EQ(modification_time_ns(dir / "copy.wav"), 1700000000987654321LL);
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"copy.wav", "sound.wav"}));

  EXPECT_THROW(copy_file_atomically(dir / "missing.wav", dir / "other.wav"), FileSystemError);
  EXPECT_THROW(copy_file_atomically(source, dir / "no_folder" / "copy.wav"), FileSystemError);
  // Neither failed copy may leave a partial or temporary file, and the missing folder no_folder is
  // not created on the way.
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"copy.wav", "sound.wav"}));
}

TEST(AtomicFile, CreateFoldersFailsOnAFileInTheWay) {
  testing::TempDir dir;
  testing::write_text_file(dir / "blocked", "file");
  EXPECT_THROW(create_folders(dir / "blocked"), FileSystemError);
  EXPECT_THROW(create_folders(dir / "blocked" / "below"), FileSystemError);
  create_folders(dir / "a" / "b");
  // Repeating the call on folders that already exist is no error.
  create_folders(dir / "a" / "b");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
}

} // namespace
} // namespace nimbrel
