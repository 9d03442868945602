/*
 * Exercises whole-file replacement, copying, reading, appending and folder creation against real
 * files in a fresh temporary folder per test. Most cases follow one path: put entries in place,
 * make the call, then check both the content and the exact list of names left behind, so a stray
 * temporary file shows up as an extra name. Temporary names are normally random; a TemporaryTokens
 * object makes them predictable while it lives, which lets a test occupy the very name a write
 * will try. The entries are made with POSIX calls such as mkfifo and utimensat.
 */
#include "trial_free_app/common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temporary_tokens.h"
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
  // Comparing the whole listing catches a leftover temporary file under any random name.
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"store.json"}));
}

TEST(AtomicFile, FailuresNameThePathAndKeepTheTarget) {
  testing::TempDir dir;
  // With the same token on every attempt, the write cannot escape to a free name, so the folder
  // planted below blocks it for certain.
  const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
  const auto target = dir / "store.json";
  write_file_atomically(target, "kept");
  fs::create_directory(testing::TemporaryTokens::of(target)); // a folder where every temporary file must go
  try {
    write_file_atomically(target, "lost");
    FAIL() << "no error";
  } catch (const FileSystemError &error) {
    // The message has to name the temporary path, because that is the entry the system refused,
    // not the target.
    EXPECT_NE(std::string(error.what()).find(testing::TemporaryTokens::of(target).string()), std::string::npos);
  }
  EXPECT_EQ(read_file_bytes(target), "kept");
  EXPECT_THROW(read_file_bytes(dir / "missing"), FileSystemError);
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

    // Installed only after the two ordinary writes, which use random names. From here on the test
    // knows which name a write will take.
    const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
    fs::remove(target);
    // The temporary file can still be created here, so the failure comes at the rename, and the
    // listing below proves that the finished temporary file was removed again.
    fs::create_directories(target / "inside"); // the rename cannot replace a folder
    EXPECT_THROW(write_file_atomically(target, "lost", durability), FileSystemError);
    EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"result.json"}));

    // Here the failure comes earlier, before the write owns anything at that name. The child
    // folder makes a recursive cleanup visible: if the error path deleted whatever stands there,
    // "inside" would be gone.
    fs::create_directories(testing::TemporaryTokens::of(target) / "inside"); // the write cannot open it
    EXPECT_THROW(write_file_atomically(target, "lost", durability), FileSystemError);
    EXPECT_TRUE(fs::is_directory(testing::TemporaryTokens::of(target) / "inside"));
  }
}

TEST(AtomicFile, TemporaryFileStaysOnlyUntilRenamedOrDropped) {
  testing::TempDir dir;
  const auto target = dir / "store.json";
  {
    // Leaving this scope without a rename must delete the file; the target never comes into being.
    TemporaryFile temp(target, "checked first", Durability::durable);
    EXPECT_EQ(read_file_bytes(temp.path()), "checked first");
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_TRUE(testing::folder_entries(dir.path()).empty());
  // Declared after the folder, so it is destroyed first, while the folder still exists.
  TemporaryFile temp(target, "kept", Durability::durable);
  temp.rename_onto_target();
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"store.json"}));
  EXPECT_EQ(read_file_bytes(target), "kept");
}

TEST(AtomicFile, FileHoldsBytesComparesTheWholeFile) {
  testing::TempDir dir;
  const std::string big(200000, 'a'); // several pieces of reading
  std::string changed_late = big;
  // Same length and the same first 150,000 bytes, so neither a size check nor a look at the first
  // piece can tell the two apart.
  changed_late[150000] = 'b';
  // The lengths differ in both directions on purpose. With big + "x" the file has 200,001 bytes
  // and the first 200,000 all match, so the comparison must also notice that the file goes on;
  // with big.substr(1) the text ends one byte before the file does.
  const struct {
    std::string file, bytes;
    bool holds;
  } cases[] = {{"", "", true},         {"abc", "abc", true}, {"abc", "ab", false},       {"ab", "abc", false},
               {"abc", "abd", false},  {big, big, true},     {big, changed_late, false}, {big, big.substr(1), false},
               {big + "x", big, false}};
  for (const auto &comparison : cases) {
    testing::write_text_file(dir / "file", comparison.file);
    EXPECT_EQ(file_holds_bytes(dir / "file", comparison.bytes), comparison.holds)
        << comparison.file.size() << " vs " << comparison.bytes.size();
  }
  // Even against empty bytes a missing file is an error, not a match with an empty file.
  EXPECT_THROW(file_holds_bytes(dir / "missing", ""), FileSystemError);
  EXPECT_THROW(file_holds_bytes(dir.path(), ""), FileSystemError);
}

TEST(AtomicFile, CopyKeepsContentAndTimesAndLeavesNoTemporary) {
  testing::TempDir dir;
  const auto source = dir / "sound.wav";
  testing::write_text_file(source, "RIFF");
  // utimensat takes the access time first and the modification time second. They differ so that a
  // mix-up shows: the copy must report 1700000000 * 10^9 + 987654321 = 1700000000987654321 ns,
  // while the access time would give 1600000000000000111.
  const struct timespec times[2] = {{1600000000, 111}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  copy_file_atomically(source, dir / "copy.wav");
  EXPECT_EQ(read_file_bytes(dir / "copy.wav"), "RIFF");
  EXPECT_EQ(modification_time_ns(dir / "copy.wav"), 1700000000987654321LL);
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"copy.wav", "sound.wav"}));

  EXPECT_THROW(copy_file_atomically(dir / "missing.wav", dir / "other.wav"), FileSystemError);
  EXPECT_THROW(copy_file_atomically(source, dir / "no_folder" / "copy.wav"), FileSystemError);
  // Neither failed copy may leave a partial result or a temporary file, so the listing is the same
  // as before them.
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{"copy.wav", "sound.wav"}));
}

// What stands at a name the program reads or appends to: only a regular file is
// used; a FIFO never makes a call wait, and a link is never followed.
TEST(AtomicFile, ReadsAndAppendsRefuseAFifoALinkAndAFolderAtOnce) {
  testing::TempDir dir;
  const fs::path outside = dir / "outside.txt";
  testing::write_text_file(outside, "outside");
  // Opening a FIFO in the ordinary blocking way waits for the other end, and nobody opens it here,
  // so a call that lost this protection would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(outside, dir / "link");
  // An append or write that followed this link would create "nowhere", which is checked for after
  // the loop.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");
  for (const char *name : {"fifo", "link", "dangling", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(read_file_bytes(dir / name), FileSystemError);
    // The bytes are exactly what the link leads to, so following it would return true instead of
    // throwing.
    EXPECT_THROW(file_holds_bytes(dir / name, "outside"), FileSystemError);
    EXPECT_THROW(append_to_file(dir / name, "line\n"), FileSystemError);
    EXPECT_THROW(write_file_synced(dir / name, "text"), FileSystemError);
    EXPECT_THROW(copy_file_atomically(dir / name, dir / "copy"), FileSystemError);
    EXPECT_FALSE(is_regular_file_entry(dir / name));
  }
  EXPECT_EQ(testing::read_text_file(outside), "outside");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(testing::folder_entries(dir.path()),
            (std::vector<std::string>{"dangling", "fifo", "folder", "link", "outside.txt"}));
  append_to_file(dir / "log", "one\n");
  append_to_file(dir / "log", "two\n");
  EXPECT_EQ(read_file_bytes(dir / "log"), "one\ntwo\n");
  EXPECT_TRUE(is_regular_file_entry(dir / "log"));
}

// What a test plants at a temporary file's name, and how it tells it still stands.
struct PlantedEntry {
  const char *kind;
  void (*plant)(const fs::path &path, const fs::path &outside);
  // Must look at the entry itself, hence symlink_status in the checks below: a status that follows
  // links would report the planted link as the regular file it points to.
  bool (*stands)(const fs::path &path);
};

const PlantedEntry PLANTED_ENTRIES[] = {
    {"file", [](const fs::path &path, const fs::path &) { testing::write_text_file(path, "someone's"); },
     [](const fs::path &path) { return is_regular_file_entry(path) && testing::read_text_file(path) == "someone's"; }},
    {"folder", [](const fs::path &path, const fs::path &) { fs::create_directory(path); },
     [](const fs::path &path) { return fs::is_directory(fs::symlink_status(path)); }},
    {"link", [](const fs::path &path, const fs::path &outside) { fs::create_symlink(outside, path); },
     [](const fs::path &path) { return fs::is_symlink(fs::symlink_status(path)); }},
    {"fifo", [](const fs::path &path, const fs::path &) { ::mkfifo(path.c_str(), 0600); },
     [](const fs::path &path) { return fs::is_fifo(fs::symlink_status(path)); }},
};

// A temporary file is always made new: what stands at the first name it tries (a
// file, a folder, a link to another file, a FIFO) is passed over for another random
// name, left as it is and never written through.
TEST(AtomicFile, AWriteWhoseFirstNameIsTakenSucceedsUnderAnotherRandomName) {
  for (const PlantedEntry &entry : PLANTED_ENTRIES) {
    SCOPED_TRACE(entry.kind);
    testing::TempDir dir;
    const fs::path target = dir / "result.json", copy = dir / "copy.txt", outside = dir / "outside.txt";
    testing::write_text_file(outside, "outside");
    // Temporary names depend on the target's name, so the write and the copy each need an entry
    // planted at their own. This happens before the tokens are fixed, as the name can be asked for
    // without that.
    for (const fs::path &name : {target, copy})
      entry.plant(testing::TemporaryTokens::of(name), outside);
    const testing::TemporaryTokens chosen(testing::TokenUse::first_attempt);

    write_file_atomically(target, "first", Durability::atomic_only);
    copy_file_atomically(outside, copy);
    // The callback turns each token offered into a path, so this call meets the same planted entry
    // as the write to the target did and must also move on to another name.
    const fs::path empty =
        create_empty_temporary_file([&](std::string_view token) { return temporary_path(target, token); });

    EXPECT_EQ(read_file_bytes(target), "first");
    EXPECT_EQ(read_file_bytes(copy), "outside");
    // The target's name can be read back from a temporary name, whichever random token it carries.
    EXPECT_EQ(temporary_target_name(empty.filename().string()), std::optional<std::string_view>("result.json"));
    EXPECT_NE(empty, testing::TemporaryTokens::of(target));
    EXPECT_EQ(testing::read_text_file(outside), "outside");
    for (const fs::path &name : {target, copy})
      EXPECT_TRUE(entry.stands(testing::TemporaryTokens::of(name)));
    EXPECT_EQ(testing::folder_entries(dir.path()).size(), 6u); // the three files, the two planted, the empty one
  }
}

// Temporary names differ from one another; when every name a write tries is taken,
// it fails, and neither a link nor a FIFO there is written through or waited on.
TEST(AtomicFile, AWriteWhoseEveryNameIsTakenFailsAndFollowsNothing) {
  testing::TempDir dir;
  const fs::path target = dir / "result.json", outside = dir / "outside.txt";
  testing::write_text_file(outside, "outside");
  write_file_atomically(target, "first", Durability::atomic_only);
  // Both are alive at once for one target, so equal names would collide. They are made before the
  // tokens are fixed and therefore get random ones.
  TemporaryFile one(target, "a", Durability::atomic_only), two(target, "b", Durability::atomic_only);
  EXPECT_NE(one.path(), two.path());
  EXPECT_EQ(one.path().parent_path(), dir.path());

  const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
  const fs::path planted = testing::TemporaryTokens::of(target);
  for (const bool fifo : {false, true}) {
    // On the first pass nothing is there and remove just returns false; on the second it deletes
    // the link itself, not the file it points to.
    fs::remove(planted);
    if (fifo)
      ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    else
      fs::create_symlink(outside, planted);
    EXPECT_THROW(write_file_atomically(target, "second"), FileSystemError);
    // The source is readable and the target replaceable, so only the taken temporary name can make
    // this copy fail.
    EXPECT_THROW(copy_file_atomically(outside, target), FileSystemError);
    EXPECT_EQ(testing::read_text_file(outside), "outside");
    EXPECT_EQ(testing::read_text_file(target), "first");
  }
}

// A bounded read stops at its limit: the rest of a huge file is never read.
TEST(AtomicFile, ABoundedReadRefusesALargerFileAsInvalidData) {
  testing::TempDir dir;
  testing::write_text_file(dir / "ten", "0123456789");
  // The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9.
  EXPECT_EQ(read_file_bytes(dir / "ten", 10), "0123456789");
  EXPECT_THROW(read_file_bytes(dir / "ten", 9), InvalidDataError);
  std::filesystem::resize_file(dir / "ten", 1ULL << 40); // a sparse terabyte
  try {
    read_file_bytes(dir / "ten", 1000);
    FAIL() << "no error";
  } catch (const InvalidDataError &error) {
    EXPECT_NE(std::string(error.what()).find("larger than 1000 bytes"), std::string::npos) << error.what();
  }
}

TEST(AtomicFile, CreateFoldersFailsOnAFileInTheWay) {
  testing::TempDir dir;
  testing::write_text_file(dir / "blocked", "file");
  EXPECT_THROW(create_folders(dir / "blocked"), FileSystemError);
  // A file in the middle of the path blocks the folders below it just as one at its end does.
  EXPECT_THROW(create_folders(dir / "blocked" / "below"), FileSystemError);
  create_folders(dir / "a" / "b");
  // Repeating the call on folders that already exist is not an error.
  create_folders(dir / "a" / "b");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
}

} // namespace
} // namespace nimbrel
