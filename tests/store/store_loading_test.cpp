/*
 * Checks what load_local_store returns, logs and leaves on disk for each state of the main store
 * file and its last-good copy. A readable main file wins; otherwise a readable copy is loaded and
 * its bytes are put in the main file's place, with an unreadable main file kept aside under a
 * time-stamped name. Most tests write the two files by hand, load once, then compare the result,
 * the logged events and the folder listing. Later ones make single steps of that fallback fail and
 * check that the broken bytes survive and that the next load finishes the repair.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <QDateTime>

#include "tests/store/store_test_support.h"
#include "tests/support/temporary_tokens.h"
#include "tests/support/thrown_texts.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::logged_events;
using testing::read_text_file;
using testing::write_text_file;

// "trial_assets.json.broken-<yyyyMMdd_HHmmss>"
bool is_broken_copy_name(const std::string &name) {
  // The stamp has 15 characters: eight digits, an underscore at index 8 and six digits. A name
  // with anything after the stamp is too long and is not matched.
  const std::string prefix = "trial_assets.json.broken-";
  if (name.size() != prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (i - prefix.size() == 8 ? name[i] != '_' : !std::isdigit(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

// The id "kept" tells this store apart from the defaults and from the other stores written in
// these tests.
const std::string LAST_GOOD_TEXT = R"({"cards":[],"sfx":[{"id":"kept"}],"insert_video_track":4})";

// A first start finds no folder at all and must not create one. With only an unreadable copy the
// result is still the defaults, and neither case is logged.
TEST(StoreLoading, WithoutAReadableStoreFileGivesTheDefaultsAndWritesNothing) {
  testing::IsolatedFolders folders;
  EXPECT_EQ(load_local_store(), default_store());
  EXPECT_FALSE(fs::exists(folders.data()));
  write_text_file(last_good_store_path(local_store_path()), "{\"cards\":");
  EXPECT_EQ(load_local_store(), default_store());
  EXPECT_EQ(folder_entries(folders.data()), (std::vector<std::string>{"trial_assets.last_good.json"}));
  EXPECT_TRUE(logged_events(folders.log()).empty());
}

// A run stopped with the main file gone: the copy holds the library and puts the main
// file back, where the defaults would overwrite the copy at their first save.
TEST(StoreLoading, AMissingMainFileIsRestoredFromAReadableLastGoodCopy) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  const fs::path copy = last_good_store_path(main_file);
  write_text_file(copy, LAST_GOOD_TEXT);

  EXPECT_EQ(load_local_store(), validated_store_from_path(copy));
  const auto events = logged_events(folders.log());
  ASSERT_EQ(events.size(), 1u);
  // The only event: a main file that is missing is not reported as a failed load, unlike one that
  // is unreadable.
  EXPECT_EQ(events[0]["event"], "store_last_good_loaded");
  EXPECT_EQ(json_compact(events[0]["payload"]), json_compact(Json{{"path", copy.string()}}));
  EXPECT_EQ(folder_entries(folders.data()),
            (std::vector<std::string>{"trial_assets.json", "trial_assets.last_good.json"}));
  // The restored file has the copy's exact text, not a newly written form of the same data.
  EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);
  EXPECT_EQ(load_local_store(), validated_store_from_path(copy));
  EXPECT_EQ(logged_events(folders.log()).size(), 1u) << "the second start reads the main file";
}

// Puts what is no regular file at `path`: a folder, a FIFO, a link to a readable
// store elsewhere, or a link to nothing.
void plant(const std::string &kind, const fs::path &path, const fs::path &outside_store) {
  // The folder gets content, so that it cannot be removed or replaced as an empty one could.
  if (kind == "folder")
    fs::create_directories(path / "inside");
  else if (kind == "fifo")
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  else
    fs::create_symlink(kind == "link" ? outside_store : path.parent_path() / "nowhere", path);
}

// A main file that is no regular file is never read (a FIFO would hold the start for
// good) nor taken for an empty library: the copy is loaded and takes its place, and
// without a usable copy the load fails.
TEST(StoreLoading, AMainFileThatIsNoRegularFileIsAnUnreadableOne) {
  // Each combination gets its own folders, so nothing planted in one round is seen by the next.
  for (const std::string kind : {"folder", "fifo", "link", "dangling"})
    for (const bool with_copy : {true, false}) {
      SCOPED_TRACE(kind + (with_copy ? " with a copy" : " without a copy"));
      testing::IsolatedFolders folders;
      const fs::path main_file = local_store_path();
      const fs::path outside = folders.root() / "outside.json";
      // A readable store with an id of its own: if the link were followed, "outside" would be
      // loaded instead of "kept".
      write_text_file(outside, R"({"cards":[],"sfx":[{"id":"outside"}]})");
      // plant creates links and FIFOs directly at the path and needs the parent folder to exist.
      fs::create_directories(folders.data());
      plant(kind, main_file, outside);
      if (with_copy)
        write_text_file(last_good_store_path(main_file), LAST_GOOD_TEXT);

      if (with_copy) {
        EXPECT_EQ(load_local_store()["sfx"][0]["id"], "kept");
        EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);
        EXPECT_TRUE(is_regular_file_entry(main_file));
        // The planted entry still exists, under another name, so even something that is no file is
        // moved and not deleted.
        EXPECT_EQ(folder_entries(folders.data()).size(), 3u) << "the main file, the copy and the one aside";
      } else {
        // Returning the defaults here would let the next save replace whatever stands at that
        // name.
        EXPECT_THROW(load_local_store(), RuntimeError);
        EXPECT_FALSE(is_regular_file_entry(main_file));
      }
      const auto events = logged_events(folders.log());
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events[0]["event"], "store_load_failed");
      // The failed load is logged both times; the second event appears only when a copy could be
      // loaded.
      EXPECT_EQ(events.size(), with_copy ? 2u : 1u);
      // What lies behind the link is unchanged: only the link itself was touched.
      EXPECT_EQ(read_text_file(outside), R"({"cards":[],"sfx":[{"id":"outside"}]})");
    }
}

// Runs both ways into the fallback, with a broken main file and with a missing one, under a folder
// name that cannot be turned into UTF-8 text without loss.
TEST(StoreLoading, FallsBackAndRestoresInADataFolderWhoseNameIsNotUtf8) {
  testing::IsolatedFolders folders;
  const fs::path data = folders.root() / "\xff\xfe data";
  {
    testing::ScopedEnv data_dir("TESSORA_TRIAL_DATA_DIR", data.string());
    const fs::path main_file = local_store_path();
    write_text_file(last_good_store_path(main_file), LAST_GOOD_TEXT);
    write_text_file(main_file, "{broken");
    // The count of three entries below holds only if this leftover was removed as well.
    write_text_file(testing::TemporaryTokens::of(main_file), "left over");
    EXPECT_EQ(load_local_store()["sfx"][0]["id"], "kept");
    EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);
    EXPECT_EQ(folder_entries(data).size(), 3u); // the main file, the copy and the broken bytes aside
    fs::remove(main_file);
    EXPECT_EQ(load_local_store()["sfx"][0]["id"], "kept");
    EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);
  }
}

// The data folder's lock tells that no other run is writing: every temporary file of
// the store, whatever its token, is a leftover. Other names and folders stay.
TEST(StoreLoading, TemporaryFilesOfAKilledRunAreRemoved) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  write_text_file(last_good_store_path(main_file), LAST_GOOD_TEXT);
  write_text_file(main_file, LAST_GOOD_TEXT);
  // The first six go, whatever stands between the store's name and ".tmp", and the temporary files
  // of the copy and of the broken copies go with them. The last three stay: one has a further
  // suffix, one belongs to another file and one has an empty token.
  const std::vector<std::string> names = {"trial_assets.json.4194305.tmp",
                                          "trial_assets.json.0f3a9c2b7d6e5f41.tmp",
                                          "trial_assets.last_good.json.4194400.tmp",
                                          "trial_assets.json.broken-20250101_000000.4999999.tmp",
                                          "trial_assets.json.broken-20250101_000000-2.a1b2.tmp",
                                          "trial_assets.json.x1.tmp",
                                          "trial_assets.json.4194305.tmp.keep",
                                          "notes.json.4194305.tmp",
                                          "trial_assets.json..tmp"};
  for (const std::string &name : names)
    write_text_file(folders.data() / name, "{\"cards\":[");
  write_text_file(testing::TemporaryTokens::of(main_file), "left by an earlier run");
  // The folder and the link have matching names but are not regular files, so both stay.
  fs::create_directories(folders.data() / "trial_assets.json.5.tmp" / "inside");
  fs::create_symlink(main_file, folders.data() / "trial_assets.json.6.tmp");

  // The main file is also what the link "6.tmp" leads to, so cleaning up must not reach it that
  // way.
  EXPECT_EQ(load_local_store(), validated_store_from_path(main_file));
  EXPECT_EQ(folder_entries(folders.data()),
            (std::vector<std::string>{"notes.json.4194305.tmp", "trial_assets.json", "trial_assets.json..tmp",
                                      "trial_assets.json.4194305.tmp.keep", "trial_assets.json.5.tmp",
                                      "trial_assets.json.6.tmp", "trial_assets.last_good.json"}));
}

// The three bytes in front are a UTF-8 byte order mark, which the reader has to pass over.
TEST(StoreLoading, ReadsTheMainFile) {
  testing::IsolatedFolders folders;
  write_text_file(local_store_path(), "\xEF\xBB\xBF{\"insert_audio_track\": 5}");
  EXPECT_EQ(load_local_store()["insert_audio_track"], 5);
  EXPECT_TRUE(logged_events(folders.log()).empty());
}

// The parameter is a test name and the bytes of the main file.
class BrokenMainFile : public ::testing::TestWithParam<std::pair<const char *, std::string>> {};

// The last-good copy takes over; the unreadable bytes are kept aside and the copy's
// bytes take their place, so the saves of the run go through.
TEST_P(BrokenMainFile, FallsBackToTheLastGoodCopyAndRepairsTheMainFile) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  const fs::path copy = last_good_store_path(main_file);
  write_text_file(main_file, GetParam().second);
  write_text_file(copy, LAST_GOOD_TEXT);

  const Json store = load_local_store();
  EXPECT_EQ(store, validated_store_from_path(copy));
  EXPECT_EQ(store["sfx"][0]["id"], "kept");

  const auto events = logged_events(folders.log());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "store_load_failed");
  // The exception text is compared with itself, so this line pins the keys of the payload and
  // their order. The next check asks that the text is not empty.
  EXPECT_EQ(json_compact(events[0]["payload"]),
            json_compact(Json{{"path", main_file.string()}, {"exception", events[0]["payload"]["exception"]}}));
  EXPECT_FALSE(events[0]["payload"]["exception"].get<std::string>().empty());
  EXPECT_EQ(events[1]["event"], "store_last_good_loaded");
  EXPECT_EQ(json_compact(events[1]["payload"]), json_compact(Json{{"path", copy.string()}}));

  const auto entries = folder_entries(folders.data());
  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(entries.size(), 3u) << ::testing::PrintToString(entries);
  EXPECT_EQ(entries[0], "trial_assets.json");
  EXPECT_TRUE(is_broken_copy_name(entries[1])) << entries[1];
  EXPECT_EQ(entries[2], "trial_assets.last_good.json");
  // The bytes are kept as they were, including those that are not valid UTF-8 or JSON.
  EXPECT_EQ(read_text_file(folders.data() / entries[1]), GetParam().second);
  EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);

  Json changed = store;
  changed["insert_audio_track"] = 6;
  save_local_store(changed);
  EXPECT_EQ(load_local_store(), changed);
  // A save brings both files to the same text, so the copy now holds the changed store.
  EXPECT_EQ(read_text_file(copy), read_text_file(main_file));
}

// The first two are valid JSON but no object, and the next two have the wrong type for `cards`. In
// "not_utf8" the byte c3 announces a second byte that 28 cannot be. In the last row a track number
// given as the text "4.0" is refused.
INSTANTIATE_TEST_SUITE_P(Contents, BrokenMainFile,
                         ::testing::Values(std::pair("array", std::string("[]")),
                                           std::pair("text", std::string(R"("x")")),
                                           std::pair("cards_null", std::string(R"({"cards":null})")),
                                           std::pair("cards_object", std::string(R"({"cards":{}})")),
                                           std::pair("broken_json", std::string(R"({"cards":[{"id":)")),
                                           std::pair("not_utf8", std::string("{\"a\":\"\xc3\x28\"}")),
                                           std::pair("track_text", std::string(R"({"insert_video_track":"4.0"})"))),
                         [](const auto &info) { return std::string(info.param.first); });

// The name aside is stamped to the second, so two loads in quick succession ask for the same name.
// The second must find another one and not overwrite the first.
TEST(StoreLoading, TwoFailuresInOneSecondKeepBothUnreadableFiles) {
  testing::IsolatedFolders folders;
  write_text_file(local_store_path(), "[1]");
  write_text_file(last_good_store_path(local_store_path()), LAST_GOOD_TEXT);
  load_local_store();
  write_text_file(local_store_path(), "[2]");
  load_local_store();
  std::vector<std::string> kept;
  // Searches for the marker alone, because a name that had to avoid an existing one need not pass
  // is_broken_copy_name.
  for (const auto &name : folder_entries(folders.data()))
    if (name.find(".broken-") != std::string::npos)
      kept.push_back(read_text_file(folders.data() / name));
  // Makes the comparison independent of how the two names sort.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"[1]", "[2]"}));
}

// Bytes this process has read so far through read() and its kind (the kernel's count).
uint64_t bytes_read_by_this_process() {
  // The file holds pairs of a key ending in a colon and a number, so reading word by word is
  // enough.
  std::istringstream io(read_text_file("/proc/self/io"));
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:")
      return value;
  // Reports the missing counter as a failure; the zero that follows only satisfies the return
  // type.
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A main file too large to read (a sparse terabyte: it takes no disk) is an unreadable
// one. It is neither read nor copied: it keeps its own bytes under the name aside, and
// the copy's bytes take its place, so that the saves of the run go through.
TEST(StoreLoading, AStoreFileTooLargeToReadFallsBackWithoutReadingOrCopyingIt) {
  testing::IsolatedFolders folders;
  const fs::path main_file = local_store_path();
  write_text_file(main_file, "{\"cards\":[]}");
  // Extends the small file to 2^40 bytes as a hole, so it has the size without taking up the
  // space.
  fs::resize_file(main_file, 1ULL << 40);
  write_text_file(last_good_store_path(main_file), LAST_GOOD_TEXT);

  const uint64_t read_before = bytes_read_by_this_process();
  EXPECT_EQ(load_local_store()["sfx"][0]["id"], "kept");
  // The difference includes reading the copy and /proc/self/io, so it cannot be zero. One MiB
  // leaves room for that and is still far below the main file's size.
  EXPECT_LT(bytes_read_by_this_process() - read_before, 1024u * 1024u);

  const auto events = logged_events(folders.log());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "store_load_failed");
  // 268435456 is 256 * 1024 * 1024, so the limit is 256 MiB.
  EXPECT_EQ(events[0]["payload"]["exception"], "larger than 268435456 bytes: '" + main_file.string() + "'");
  EXPECT_EQ(events[1]["event"], "store_last_good_loaded");
  EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);
  const auto entries = folder_entries(folders.data());
  ASSERT_EQ(entries.size(), 3u) << ::testing::PrintToString(entries);
  ASSERT_TRUE(is_broken_copy_name(entries[1])) << entries[1];
  // The keyword `struct` is needed because the function stat has the same name.
  struct stat aside {};
  ASSERT_EQ(::stat((folders.data() / entries[1]).c_str(), &aside), 0);
  EXPECT_EQ(aside.st_size, 1LL << 40);
  // st_blocks counts units of 512 bytes. A full size with almost no blocks shows that the hole is
  // still a hole.
  EXPECT_LT(aside.st_blocks * 512, 1024 * 1024) << "the terabyte was written out";

  Json changed = load_local_store();
  changed["insert_audio_track"] = 6;
  save_local_store(changed);
  EXPECT_EQ(load_local_store(), changed);
}

class UnreadableLastGoodCopy : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

// With neither file readable there is nothing to go back to, so the load throws and leaves the
// broken main file where the user can still recover it.
TEST_P(UnreadableLastGoodCopy, FailsTheLoadAndChangesNothing) {
  testing::IsolatedFolders folders;
  write_text_file(local_store_path(), "{broken");
  const std::string kind = GetParam().first;
  if (kind == "folder")
    fs::create_directories(last_good_store_path(local_store_path()) / "inside");
  else if (kind != "missing")
    write_text_file(last_good_store_path(local_store_path()), GetParam().second);
  // Taken after the files are planted, so that any file added or removed by the load shows up.
  const auto before = folder_entries(folders.data());

  try {
    load_local_store();
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    // Its cause is the copy's failure, which holds the main file's own.
    EXPECT_STREQ(error.what(), STORE_LOAD_ERROR_TEXT);
    // Listed from the outside in: first the copy's failure, then the main file's, which happened
    // earlier and is nested deepest.
    const std::vector<std::string> chain = testing::nested_messages(error);
    ASSERT_EQ(chain.size(), 2u);
    // The expected text comes from running the same validation again. That works because the load
    // changed neither file.
    EXPECT_EQ(chain[0],
              testing::failure_of([] { validated_store_from_path(last_good_store_path(local_store_path())); }));
    EXPECT_EQ(chain[1], testing::failure_of([] { validated_store_from_path(local_store_path()); }));
    // A missing copy or a folder fails while being opened or read; the other two can be read but
    // hold invalid data.
    const std::string copy_type = kind == "missing" || kind == "folder" ? "FileSystemError" : "InvalidDataError";
    // The traceback runs the other way round from `chain`, oldest failure first. current_exception
    // is only set inside the handler, so this has to stay within the catch.
    EXPECT_EQ(describe_exception(std::current_exception()).traceback, "InvalidDataError: " + chain[1] + "\n" +
                                                                          copy_type + ": " + chain[0] +
                                                                          "\nRuntimeError: " + STORE_LOAD_ERROR_TEXT);
  }
  EXPECT_EQ(folder_entries(folders.data()), before);
  EXPECT_EQ(read_text_file(local_store_path()), "{broken");
  ASSERT_EQ(logged_events(folders.log()).size(), 1u);
  EXPECT_EQ(logged_events(folders.log())[0]["event"], "store_load_failed");
}

// The second value is used only by the kinds that write a file; "missing" and "folder" ignore it.
INSTANTIATE_TEST_SUITE_P(Copies, UnreadableLastGoodCopy,
                         ::testing::Values(std::pair("missing", ""), std::pair("folder", ""), std::pair("array", "[]"),
                                           std::pair("broken_json", "{\"cards\":")),
                         [](const auto &info) { return std::string(info.param.first); });

// Sets or clears the immutable flag, which makes a rename onto the file fail even for
// root; false where the file system or the process cannot.
bool set_immutable(const fs::path &path, bool immutable) {
  // Opening for reading is enough to get at the flags of a file.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return false;
  int flags = 0;
  // Reads the present flags and changes one bit, so other attributes of the file are kept. After a
  // failed read nothing is written.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// Folders where the temporary file of the copy kept aside must go, for the next
// seconds, so that keeping the broken bytes aside fails.
void block_the_aside_copy() {
  // The name aside contains the second in which the load runs, which is not known yet, so the
  // current second and the next four are blocked. This works only while the caller holds chosen
  // tokens; otherwise the temporary names could not be foretold.
  for (int second = 0; second < 5; ++second) {
    const QString stamp = QDateTime::currentDateTime().addSecs(second).toString("yyyyMMdd_HHmmss");
    const fs::path aside = local_store_path().string() + ".broken-" + stamp.toStdString();
    fs::create_directories(testing::TemporaryTokens::of(aside) / "x");
  }
}

// The step that is made to fail, in the order the fallback takes them; `none` is the run without a
// fault.
enum class FallbackStep { none, copy_aside, write_main_temp, rename_onto_main };

class InterruptedFallback : public ::testing::TestWithParam<std::pair<const char *, FallbackStep>> {};

// A failure at any step of the fallback leaves a main file: the broken one, or the
// restored copy; the broken bytes are never lost and no temporary file stays.
TEST_P(InterruptedFallback, LeavesTheBrokenOrTheRestoredMainFile) {
  testing::IsolatedFolders folders;
  // Must exist before any name is blocked and last through the load. The token is fixed for every
  // attempt, so a retry meets the same obstacle and cannot slip past it.
  const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
  const fs::path main_file = local_store_path();
  const fs::path copy = last_good_store_path(main_file);
  const std::string broken = R"({"cards":[{"id":)";
  write_text_file(main_file, broken);
  write_text_file(copy, LAST_GOOD_TEXT);
  const FallbackStep failing = GetParam().second;
  if (failing == FallbackStep::copy_aside)
    block_the_aside_copy();
  // A folder with content stands where the temporary file must be created.
  if (failing == FallbackStep::write_main_temp)
    fs::create_directories(testing::TemporaryTokens::of(main_file) / "x");
  // The flag needs rights and a file system that not every machine offers, so the case is skipped
  // there and not failed.
  if (failing == FallbackStep::rename_onto_main && !set_immutable(main_file, true))
    GTEST_SKIP() << "the file system cannot refuse a rename here";

  const Json loaded = load_local_store();
  // Cleared before the first check that can end the test: an immutable file could not be deleted
  // with the folders.
  if (failing == FallbackStep::rename_onto_main) {
    ASSERT_TRUE(set_immutable(main_file, false));
  }
  // The caller gets the copy's store whichever step failed; only the repair on disk is incomplete.
  EXPECT_EQ(loaded, validated_store_from_path(copy));
  ASSERT_TRUE(fs::is_regular_file(main_file));
  const std::string main_text = read_text_file(main_file);
  // The rename is the last step, so a fault at any step leaves the broken text in the main file.
  EXPECT_EQ(main_text, failing == FallbackStep::none ? LAST_GOOD_TEXT : broken);

  std::vector<std::string> aside;
  for (const auto &name : folder_entries(folders.data())) {
    if (is_broken_copy_name(name)) {
      aside.push_back(read_text_file(folders.data() / name));
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      // The only names ending in ".tmp" may be the folders planted above.
      EXPECT_TRUE(fs::is_directory(folders.data() / name)) << "a temporary file stayed: " << name;
    }
  }
  // If the broken bytes could not be kept aside, the main file is still their only place, which is
  // why it must not be replaced then. When a later step fails they exist twice.
  EXPECT_EQ(aside, failing == FallbackStep::copy_aside ? std::vector<std::string>{} : std::vector<std::string>{broken});

  // The next start, with nothing in the way, ends with the copy in the main file.
  for (const auto &name : folder_entries(folders.data()))
    if (fs::is_directory(folders.data() / name))
      fs::remove_all(folders.data() / name);
  // A failed repair leaves nothing that stands in the way of the next one.
  EXPECT_EQ(load_local_store(), validated_store_from_path(copy));
  EXPECT_EQ(read_text_file(main_file), LAST_GOOD_TEXT);
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedFallback,
                         ::testing::Values(std::pair("none", FallbackStep::none),
                                           std::pair("copy_aside", FallbackStep::copy_aside),
                                           std::pair("write_main_temp", FallbackStep::write_main_temp),
                                           std::pair("rename_onto_main", FallbackStep::rename_onto_main)),
                         [](const auto &info) { return std::string(info.param.first); });

// `depth` arrays inside one another, in a store object: `depth` + 1 levels in all.
std::string store_nested(int depth) {
  // A depth of 2 gives {"cards":[],"deep":[[]]}, which is three levels with the outer object.
  return "{\"cards\":[],\"deep\":" + std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']') + "}";
}

// A store nested deeper than 256 levels is invalid data: the last-good copy takes over.
TEST(StoreLoading, NestingDeeperThan256LevelsFallsBackToTheLastGoodCopy) {
  // The limit is tested from both sides, at 256 and 257. 100000 levels must also end in an
  // ordinary fallback; a reader that recursed once per level might use up its stack first.
  const struct {
    int levels;
    bool readable;
  } cases[] = {{255, true}, {256, true}, {257, false}, {100000, false}};
  for (const auto &nesting : cases) {
    SCOPED_TRACE(nesting.levels);
    testing::IsolatedFolders folders;
    // One less, because the object around the arrays is a level itself: 256 levels are 255 arrays.
    write_text_file(local_store_path(), store_nested(nesting.levels - 1));
    write_text_file(last_good_store_path(local_store_path()), LAST_GOOD_TEXT);
    const Json loaded = load_local_store();
    const auto events = logged_events(folders.log());
    if (nesting.readable) {
      // The unknown key "deep" does not appear in the loaded store, so a readable file gives the
      // plain defaults. The empty log confirms that it was read and not passed over.
      EXPECT_EQ(loaded, default_store());
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_EQ(loaded["sfx"][0]["id"], "kept");
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[0]["event"], "store_load_failed");
      EXPECT_EQ(events[1]["event"], "store_last_good_loaded");
    }
  }
}

} // namespace
} // namespace nimbrel
