// The store at the start of the built program, run as a child process in screenshot
// mode, where the boxes go to standard error.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/support/logged_events.h"
#include "tests/support/program_runs.h"
#include "tests/support/temporary_tokens.h"
#include "tests/support/test_env.h"
#include "tests/support/thrown_texts.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"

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

// The first line of the warning of a failed save, as screenshot mode prints it.
constexpr char SAVE_WARNING_TITLE[] = "素材資料儲存失敗\n";

// A sound effect that the start completes: its mark range comes from the media pool's
// marks.
const Json MARKED_SFX = {{"id", "hit"},
                         {"name", "hit"},
                         {"asset_kind", "sfx"},
                         {"fps", 24.0},
                         {"mark_in_out", {{"audio", {{"in", 2}, {"out", 5}}}}}};

// A whole library as the program writes it, holding `cards` and `sound_effects`.
Json library_with(const Json &cards, const Json &sound_effects) {
  return {{"cards", cards},
          {"sfx", sound_effects},
          {"insert_video_track", 2},
          {"insert_audio_track", 2},
          {"shortcut_insert_timeline", "Ctrl+Alt+1"},
          {"ui_language", "zh-TW"}};
}

// A library of exactly `size` bytes in the program's own layout: the marked sound
// effect, and a card whose one long text (cheap to parse) fills the rest.
std::string library_of_size(size_t size) {
  const Json card = {{"id", "big"}, {"name", "big"}, {"style_only", true}, {"animation_stripped", true}, {"note", ""}};
  Json store = library_with(Json::array({card}), Json::array({MARKED_SFX}));
  store["cards"][0]["note"] = std::string(size - json_pretty(store, platform_newline()).size(), 'x');
  return json_pretty(store, platform_newline());
}

// The error text under the first warning of a failed save that screenshot mode
// printed; empty when there is none.
std::string save_warning_error(const std::string &error_output) {
  const size_t title = error_output.find(SAVE_WARNING_TITLE);
  if (title == std::string::npos)
    return {};
  const size_t text = title + std::string(SAVE_WARNING_TITLE).size();
  return error_output.substr(text, error_output.find('\n', text) - text);
}

// The size that the error of a save over the limit names; 0 for any other text.
uint64_t refused_size(const std::string &error, const fs::path &main_file) {
  const std::string head = "the library to be written would be ";
  const std::string tail = " bytes, over the limit of 268435456 bytes: '" + main_file.string() + "'";
  if (error.size() <= head.size() + tail.size() || error.rfind(head, 0) != 0 ||
      error.compare(error.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  return std::stoull(error.substr(head.size(), error.size() - head.size() - tail.size()));
}

// A library just under the size limit that the start's completion of a sound effect
// would take over it: the save is refused with the warning, which names the size the
// library would have had, and the window goes on. The library stays as it was, so the
// next start does the same.
TEST(StoreStart, ALibraryThatTheStartWouldGrowOverTheLimitIsKeptAndTheWindowGoesOn) {
  testing::TempDir dir;
  const fs::path main_file = dir / "data" / "trial_assets.json";
  const std::string library = library_of_size((256u << 20) - 100);
  write_text_file(main_file, library);

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    fs::remove(dir / "shot.png");
    const testing::Finished run = start_in(dir);
    EXPECT_TRUE(run.exited_normally);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_GT(refused_size(save_warning_error(run.error_output), main_file), 256u << 20) << run.error_output;
    EXPECT_TRUE(fs::is_regular_file(dir / "shot.png"));
    EXPECT_TRUE(read_text_file(main_file) == library) << "the library file changed";
  }
  const std::vector<Json> failures = testing::logged_events(dir / "log", "store_save_failed");
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[1]["payload"]["exception_type"], "RuntimeError");
}

// The start's save failing for a reason of the disk (a folder where a file must go),
// with the library read well: the warning names what failed, the window is shown.
TEST(StoreStart, AFailingSaveOfTheStartShowsTheWarningAndTheWindowGoesOn) {
  struct Case {
    const char *name;
    const char *program;
    fs::path in_the_way; // below the data folder
    bool library_kept;
  };
  const Case cases[] = {
      {"the last-good copy's place", NIMBREL_OSTRAND_PATH, "trial_assets.last_good.json", false},
      {"the main file's temporary name", NIMBREL_CHOSEN_TOKENS_LAUNCHER,
       testing::TemporaryTokens::of("trial_assets.json"), true},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    testing::TempDir dir;
    const fs::path data = dir / "data", main_file = data / "trial_assets.json";
    const std::string library = json_pretty(library_with(Json::array(), Json::array({MARKED_SFX})), platform_newline());
    write_text_file(main_file, library);
    fs::create_directories(data / test.in_the_way / "inside");

    const testing::Finished run = testing::run_program(
        test.program, {"--render-ui", path_to_qstring(dir / "shot.png")}, dir.path(),
        {{"TESSORA_TRIAL_DATA_DIR", path_to_qstring(data)}, {"TESSORA_TRIAL_TEST_DIR", path_to_qstring(dir / "log")}});
    EXPECT_TRUE(run.exited_normally);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_NE(save_warning_error(run.error_output).find((data / test.in_the_way).string()), std::string::npos)
        << run.error_output;
    EXPECT_TRUE(fs::is_regular_file(dir / "shot.png"));
    EXPECT_EQ(read_text_file(main_file) == library, test.library_kept);
    EXPECT_EQ(read_json_file(main_file)["sfx"][0]["id"], "hit");
    EXPECT_TRUE(fs::is_directory(data / test.in_the_way / "inside"));
  }
}

} // namespace
} // namespace nimbrel
