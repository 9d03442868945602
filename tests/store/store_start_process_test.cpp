// The store at the start of the built program, run as a child process in screenshot
// mode, where the boxes go to standard error.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/logged_events.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/thrown_texts.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::logged_event_names;
using testing::read_text_file;
using testing::write_text_file;
using Names = std::vector<std::string>;

const std::string GOOD_STORE = R"({"cards": [], "sfx": [{"id": "kept"}]})";

// The program in screenshot mode on the data folder `dir`/data, its process set up by
// `prepare` when given.
testing::Finished start_in(const testing::TempDir &dir, const std::function<void(QProcess &)> &prepare = {}) {
  return testing::run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", path_to_qstring(dir / "shot.png")}, dir.path(),
                              {{"TESSORA_TRIAL_DATA_DIR", path_to_qstring(dir / "data")},
                               {"TESSORA_TRIAL_TEST_DIR", path_to_qstring(dir / "log")}},
                              {}, prepare);
}

// The names of the main file's copies kept aside in `dir`/data.
Names kept_aside_names(const testing::TempDir &dir) {
  Names names;
  for (const std::string &name : testing::folder_entries(dir / "data"))
    if (name.rfind("trial_assets.json.broken-", 0) == 0)
      names.push_back(name);
  return names;
}

// The events of the run hold the main file's failure, then the copy's load.
void expect_started_from_the_copy(const testing::TempDir &dir) {
  const Names events = logged_event_names(dir / "log");
  const auto failed = std::find(events.begin(), events.end(), "store_load_failed");
  ASSERT_NE(failed, events.end());
  ASSERT_NE(failed + 1, events.end());
  EXPECT_EQ(failed[1], "store_last_good_loaded");
}

// A sparse terabyte as the main file (it takes no disk) beside a good copy: the copy
// opens the window. The terabyte is neither read nor copied: the run ends well within
// its time, and the file kept aside is still the sparse one.
TEST(StoreStart, AStoreFileOfATerabyteBesideAGoodCopyStartsFromTheCopy) {
  testing::TempDir dir;
  const fs::path main_file = dir / "data" / "trial_assets.json";
  write_text_file(main_file, GOOD_STORE);
  fs::resize_file(main_file, 1ULL << 40);
  write_text_file(dir / "data" / "trial_assets.last_good.json", GOOD_STORE);

  const testing::Finished run = start_in(dir);
  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  EXPECT_TRUE(fs::is_regular_file(dir / "shot.png"));
  expect_started_from_the_copy(dir);
  EXPECT_EQ(read_text_file(main_file), GOOD_STORE);
  const Names kept_aside = kept_aside_names(dir);
  ASSERT_EQ(kept_aside.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "data" / kept_aside[0]).c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 1LL << 40);
  EXPECT_LT(info.st_blocks * 512, 1024 * 1024) << "the terabyte was written out";
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The address space the program may take: a few times what it takes to show a window,
// and far below what the library below takes parsed.
constexpr rlim_t ADDRESS_SPACE = 300 * 1000 * 1000;

// A library of ten million empty records: 30 MB as text, well over 700 MB parsed. Its
// bytes fit in the address space the program is given, its parse does not: the program
// starts from the copy, with the library's bytes kept aside whole.
TEST(StoreStart, ALibraryWhoseParseDoesNotFitInMemoryStartsFromTheCopy) {
  if (SANITIZED)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
  testing::TempDir dir;
  std::string library = R"({"cards": [], "sfx": [{})";
  for (int i = 1; i < 10'000'000; ++i)
    library += ",{}";
  library += "]}";
  write_text_file(dir / "data" / "trial_assets.json", library);
  write_text_file(dir / "data" / "trial_assets.last_good.json", GOOD_STORE);

  const testing::Finished run = start_in(dir, [](QProcess &process) {
    process.setChildProcessModifier([] {
      const rlimit limit{ADDRESS_SPACE, ADDRESS_SPACE};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  });
  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  EXPECT_TRUE(fs::is_regular_file(dir / "shot.png"));
  expect_started_from_the_copy(dir);
  // Compared without printing: a failure would print the library.
  EXPECT_TRUE(read_text_file(dir / "data" / "trial_assets.json") == GOOD_STORE) << "the main file is not the copy";
  EXPECT_EQ(read_text_file(dir / "data" / "trial_assets.last_good.json"), GOOD_STORE);
  const Names kept_aside = kept_aside_names(dir);
  ASSERT_EQ(kept_aside.size(), 1u);
  EXPECT_TRUE(read_text_file(dir / "data" / kept_aside[0]) == library) << "the library kept aside is not whole";
}

// Puts a link to `outside`, a link to nothing or a FIFO at `path`.
void plant(const std::string &kind, const fs::path &path, const fs::path &outside) {
  fs::create_directories(path.parent_path());
  if (kind == "fifo")
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  else
    fs::create_symlink(kind == "link" ? outside : path.parent_path() / "nowhere", path);
}

// A main file that is a link or a FIFO, with no last-good copy, ends the start with
// status 70 after the load box, which names each file with its own failure.
TEST(StoreStart, AMainFileThatIsALinkOrAFifoWithoutACopyIsNamedInTheLoadBox) {
  for (const std::string kind : {"link", "dangling", "fifo"}) {
    SCOPED_TRACE(kind);
    testing::TempDir dir;
    const fs::path main_file = dir / "data" / "trial_assets.json";
    const fs::path copy = dir / "data" / "trial_assets.last_good.json";
    write_text_file(dir / "outside.json", GOOD_STORE);
    plant(kind, main_file, dir / "outside.json");
    const std::string main_failure = testing::failure_of([&] { read_file_bytes(main_file); });
    const std::string copy_failure = testing::failure_of([&] { read_file_bytes(copy); });

    const testing::Finished run = start_in(dir);
    EXPECT_TRUE(run.exited_normally);
    EXPECT_EQ(run.status, 70) << run.error_output;
    const std::string box = "素材資料讀取失敗\n免費版素材資料讀取失敗，為避免覆蓋既有資料，本次不會自動重建。\n\n"
                            "資料位置：" +
                            main_file.string() + "\n\n錯誤：\ntrial_assets.json：" + main_failure +
                            "\ntrial_assets.last_good.json：" + copy_failure + "\n";
    EXPECT_NE(run.error_output.find(box), std::string::npos) << run.error_output;
    EXPECT_NE(main_failure.find(main_file.string()), std::string::npos) << main_failure;
    EXPECT_NE(copy_failure.find(copy.string()), std::string::npos) << copy_failure;
    EXPECT_EQ(kind == "fifo" ? fs::is_fifo(main_file) : fs::is_symlink(main_file), true);
    EXPECT_EQ(read_text_file(dir / "outside.json"), GOOD_STORE);
    EXPECT_FALSE(fs::exists(copy));
  }
}

} // namespace
} // namespace nimbrel
