/*
 * Runs the built program, and copies of an installed tree, as child processes and judges them from
 * outside: by exit status, error output, the screenshot, the event log and the files on disk. The
 * folder a run works in is mostly chosen through environment variables, so that runs do not meet
 * in one place; left unset in a packaged copy, data and log land beside the executable.
 * `--render-ui` runs end by themselves, whereas a start without it has to be awaited through its
 * event log and then killed. Some tests start nothing of the program and only inspect its
 * binaries. The fixture installs the build once, and its tests change copies.
 */
#include <QImage>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/logged_events.h"
#include "tests/support/program_runs.h"
#include "tests/support/temporary_tokens.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::Environment;
using testing::Finished;
using testing::logged_event_names;
using testing::logged_payload;
using testing::run_program;
using testing::start_program;
using testing::TempDir;
using Names = std::vector<std::string>;

// The bytes are read as UTF-8, so a name that is not valid UTF-8 does not survive this conversion.
// Paths of that kind have to reach the program by another way than an argument made here.
QString text(const fs::path &path) { return QString::fromStdString(path.string()); }

// A picture that is missing or cannot be decoded loads as a null image of size 0x0, so comparing
// with 520x720 also checks that the file exists and is an image.
QSize picture_size(const fs::path &path) { return QImage(text(path)).size(); }

// One `cmake --install` of the build for the whole suite; tests work on copies.
class PackagedTree : public ::testing::Test {
protected:
  // Googletest calls this once, before the first fixture object exists, which is why the folder
  // hangs on a static pointer and not on a member of the test.
  static void SetUpTestSuite() {
    installed_ = new TempDir();
    const Finished install =
        run_program(NIMBREL_CMAKE_COMMAND, {"--install", NIMBREL_BUILD_DIR, "--prefix", text(installed_->path())},
                    installed_->path(), {});
    // The status is meaningful only after a normal exit, so both are asked for. The install's
    // error output is shown because every test of the suite depends on this step.
    ASSERT_TRUE(install.exited_normally && install.status == 0) << install.error_output;
  }
  static void TearDownTestSuite() { delete installed_; }

  // Gives the test a tree it may change or break without touching the shared one. `name` must not
  // exist yet below `dir`. The canonical path is returned because tests compare it with the paths
  // the program reports about itself, which would differ if the temporary folder were reached
  // through a link.
  fs::path copy_of_installed_tree(const std::string &name = "app") {
    const fs::path tree = dir / name;
    fs::copy(installed_->path(), tree, fs::copy_options::recursive);
    return fs::canonical(tree);
  }

  // Made anew for each test, as googletest builds a fresh fixture object every time; only the
  // installed tree is shared.
  TempDir dir;

private:
  // Shared by all tests of the suite, so a test must treat it as read-only.
  static TempDir *installed_;
};
TempDir *PackagedTree::installed_ = nullptr;

TEST(Ostrand, ScreenshotModeFromTheBuildTree) {
  TempDir dir;
  // Neither `new` nor `sub` exists, so the run passes only if the parent folders of the picture
  // get created too.
  const fs::path picture = dir / "new" / "sub" / "shot.png";
  const Finished run =
      run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", text(picture)}, dir.path(),
                  {{"TESSORA_TRIAL_DATA_DIR", text(dir / "data")}, {"TESSORA_TRIAL_TEST_DIR", text(dir / "log")}});

  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(picture_size(picture), QSize(520, 720));
  // The whole list is compared, so an extra event, a missing one or a changed order fails the test
  // as well.
  EXPECT_EQ(logged_event_names(dir / "log"), (Names{"application_start", "portable_data_ready", "window_shown",
                                                    "insert_shortcut_initialized", "application_exit"}));
  EXPECT_EQ(logged_payload(dir / "log", "application_start")["arguments"],
            (Json{NIMBREL_OSTRAND_PATH, "--render-ui", picture.string()}));
  // The data folder did not exist before the run, so these folders can only come from the start
  // itself.
  for (const char *folder :
       {"card_imports", "audio_sources", "preview_cache/waveforms", "preview_cache/prepared_audio"})
    EXPECT_TRUE(fs::is_directory(dir / "data" / folder)) << folder;
}

TEST(Ostrand, AQtFatalErrorIsLoggedBeforeTheProgramEnds) {
  TempDir dir;
  // Qt ends the process with a fatal error when the platform plugin named in QT_QPA_PLATFORM
  // cannot be found. That happens while the application object is built, hence no `window_shown`
  // among the events below.
  const Finished run = run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", text(dir / "shot.png")}, dir.path(),
                                   {{"TESSORA_TRIAL_DATA_DIR", text(dir / "data")},
                                    {"TESSORA_TRIAL_TEST_DIR", text(dir / "log")},
                                    {"QT_QPA_PLATFORM", "no-such-platform"}});

  // How the process dies is left open: an abort and an ordinary exit with a status other than 0
  // both pass.
  EXPECT_FALSE(run.exited_normally && run.status == 0);
  EXPECT_EQ(logged_event_names(dir / "log"),
            (Names{"application_start", "portable_data_ready", "unhandled_exception"}));
  EXPECT_EQ(logged_payload(dir / "log", "unhandled_exception")["exception_type"], "QtFatalError");
}

// Waits until the event log in `log` holds `event`; false after 60 s.
bool wait_for_event(const fs::path &log, const std::string &event) {
  // 600 looks with a pause of 100 ms make the 60 s; the time spent reading comes on top. The log
  // is read afresh on each look because another process is writing it.
  for (int i = 0; i < 600; ++i) {
    const Names names = logged_event_names(log);
    if (std::find(names.begin(), names.end(), event) != names.end())
      return true;
    QThread::msleep(100);
  }
  return false;
}

// One program per data folder: a second start leaves the store alone and ends with
// status 1; once the holder is killed, the next start takes its lock over.
TEST(Ostrand, ASecondStartOnARunningProgramsDataFolderEndsWithOne) {
  TempDir dir;
  const Environment first_environment = {{"TESSORA_TRIAL_DATA_DIR", text(dir / "data")},
                                         {"TESSORA_TRIAL_TEST_DIR", text(dir / "first_log")},
                                         {"HOME", text(dir / "home")}};
  // Declared after `dir`, so it is destroyed first: QProcess kills a program that still runs in
  // its destructor, which keeps a failed ASSERT from leaving one behind in a folder that is being
  // removed.
  QProcess first;
  start_program(first, NIMBREL_OSTRAND_PATH, {}, dir.path(), first_environment);
  // The second start may come only after this event; earlier, the first program might not hold the
  // folder yet and the outcome would depend on timing.
  ASSERT_TRUE(wait_for_event(dir / "first_log", "window_shown")) << first.readAllStandardError().toStdString();
  // Written while the first program runs, so that the content is known exactly and any rewriting
  // by the second start shows in the comparison below.
  testing::write_text_file(dir / "data" / "trial_assets.json", R"({"cards": [], "sfx": []})");
  const Environment second_environment = {{"TESSORA_TRIAL_DATA_DIR", text(dir / "data")},
                                          {"TESSORA_TRIAL_TEST_DIR", text(dir / "second_log")},
                                          {"HOME", text(dir / "home")}};

  const Finished second =
      run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", text(dir / "shot.png")}, dir.path(), second_environment);
  EXPECT_TRUE(second.exited_normally);
  EXPECT_EQ(second.status, 1) << second.error_output;
  // The box title and the first line of its text are the same words, so they appear twice in a row
  // in the error output.
  EXPECT_NE(
      second.error_output.find("Nimbrel Free 已在執行\nNimbrel Free 已在執行\n\n資料位置：" + (dir / "data").string()),
      std::string::npos)
      << second.error_output;
  EXPECT_EQ(testing::read_text_file(dir / "data" / "trial_assets.json"), R"({"cards": [], "sfx": []})");
  EXPECT_FALSE(fs::exists(dir / "shot.png"));

  // On Linux this is SIGKILL, which the program cannot catch, so it gets no chance to tidy up its
  // lock. Waiting for the end matters: the third start must not meet a holder that is still dying.
  first.kill();
  ASSERT_TRUE(first.waitForFinished(30000));
  const Finished third =
      run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", text(dir / "shot.png")}, dir.path(), second_environment);
  EXPECT_TRUE(third.exited_normally);
  EXPECT_EQ(third.status, 0) << third.error_output;
  EXPECT_EQ(picture_size(dir / "shot.png"), QSize(520, 720));
}

// Plants a FIFO, or a link to `outside`, at `path`.
void plant(const fs::path &path, bool fifo, const fs::path &outside) {
  // Neither mkfifo nor create_symlink makes missing folders. With `fifo` set, `outside` is not
  // used and may be empty. The ASSERT leaves only this helper, so the calling test goes on after a
  // failure.
  fs::create_directories(path.parent_path());
  if (fifo)
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  else
    fs::create_symlink(outside, path);
}

// What stands at the event log and at every temporary name of the start never holds
// the start nor is written through: the start finishes and the planted links' target
// keeps its bytes. The launcher gives every temporary name one chosen token, so that
// something can stand at every one of them.
TEST(Ostrand, FifosAndLinksAtTheNamesItWritesNeverHoldOrRedirectTheStart) {
  // The two kinds catch different mistakes: opening a FIFO for writing blocks while nobody reads
  // it, and writing through a link would change `outside.txt`.
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifos" : "links");
    TempDir dir;
    const fs::path data = dir / "data", log = dir / "log", outside = dir / "outside.txt";
    testing::write_text_file(outside, "outside");
    // Only the last-good copy is there and the store itself is missing, so the start has a library
    // to read but no `trial_assets.json` of its own. That lets the later check tell whether one
    // was put in place.
    testing::write_text_file(data / "trial_assets.last_good.json", R"({"cards": [], "sfx": []})");
    for (const fs::path &name :
         {log / "Tessora_trial_test.log", testing::TemporaryTokens::of(log / "Tessora_trial_LATEST_RESULT.json"),
          testing::TemporaryTokens::of(data / "trial_assets.json"),
          testing::TemporaryTokens::of(data / "trial_assets.last_good.json")})
      plant(name, fifo, outside);

    // The launcher is started in place of the program because with ordinary tokens the temporary
    // names could not be known beforehand, and nothing could be planted at them.
    const Finished run =
        run_program(NIMBREL_CHOSEN_TOKENS_LAUNCHER, {"--render-ui", text(dir / "shot.png")}, dir.path(),
                    {{"TESSORA_TRIAL_DATA_DIR", text(data)}, {"TESSORA_TRIAL_TEST_DIR", text(log)}});
    EXPECT_TRUE(run.exited_normally);
    EXPECT_EQ(run.status, 0) << run.error_output;
    EXPECT_EQ(picture_size(dir / "shot.png"), QSize(520, 720));
    EXPECT_EQ(testing::read_text_file(outside), "outside");
    // With its temporary name occupied, the store is not written at all; the start still succeeds
    // without it.
    EXPECT_FALSE(fs::exists(data / "trial_assets.json")) << "its temporary name was taken";
    // The planted entries must still be what they were, so clearing them out of the way and
    // writing there would fail too.
    for (const fs::path &name : {testing::TemporaryTokens::of(log / "Tessora_trial_LATEST_RESULT.json"),
                                 testing::TemporaryTokens::of(data / "trial_assets.json")})
      EXPECT_TRUE(fifo ? fs::is_fifo(name) : fs::is_symlink(name)) << name;
  }
}

// A killed run's temporary files, under the program's own names in each folder where
// it makes them, are gone once a start has shown its window; in the folders that other
// copies share, only the old ones. Someone else's files, and a link or a FIFO of such
// a name, stay, and the link is not followed.
TEST(Ostrand, AStartRemovesTheTemporaryFilesThatAKilledRunLeft) {
  using std::chrono::minutes;
  TempDir dir;
  const fs::path data = dir / "data", log = dir / "log", outside = dir / "outside.txt";
  const fs::path scripts = dir / "home" / ".local" / "share" / "DaVinciResolve" / "Fusion" / "Scripts";
  const fs::path bridge = dir / "local" / "Tessora";
  const std::string token = testing::CHOSEN_TEMPORARY_TOKEN, cache = "00112233445566778899aabb";
  testing::write_text_file(outside, "outside");
  fs::create_directories(bridge);
  fs::permissions(bridge, fs::perms::owner_all);
  // One name for each pattern the program writes under, spread over the data folder, the log
  // folder, the scripts folder and the bridge folder. The token does not always stand in the same
  // place: audio has `.wav.<token>.tmp`, while waveforms have `.<token>.tmp.png`.
  const std::vector<fs::path> removed = {
      data / "card_imports" / "20250101_000000_abcdef01" / ("card_readable_v1.png." + token + ".tmp"),
      data / "audio_sources" / (cache + ".wav." + token + ".tmp"),
      data / "preview_cache" / "waveforms" / (cache + "_320x96." + token + ".tmp.png"),
      data / "preview_cache" / "prepared_audio" / (cache + "_n6_0_full." + token + ".tmp.wav"),
      data / "preview_cache" / "thumbnails" / ("7f3a.png." + token + ".tmp"),
      data / ("trial_assets.json." + token + ".tmp"),
      log / ("Tessora_trial_LATEST_RESULT.json." + token + ".tmp"),
      scripts / ("Tessora_FreeBackendProbe.py." + token + ".tessora_trial_tmp"),
      bridge / ("free_backend_probe_command.json." + token + ".tmp"),
      bridge / "free_backend_probe_result.json.77.0123456789abcdef0123456789abcdef.read"};
  // Nine minutes old against the eleven of the others, which puts them on either side of a
  // ten-minute limit. They lie only in the log, scripts and bridge folders, where another running
  // copy could still be writing them.
  const std::vector<fs::path> young = {log / ("Tessora_trial_LATEST_RESULT.json.aaaaaaaaaaaaaaaa.tmp"),
                                       scripts / ("Tessora_FreeBackendProbe.py.aaaaaaaaaaaaaaaa.tessora_trial_tmp"),
                                       bridge / ("free_backend_probe_command.json.aaaaaaaaaaaaaaaa.tmp")};
  // Near misses that are old enough to go by age. Some have a fitting base name but a different
  // token, such as `4194305` or `k2x9_a1b`; others have a fitting token after a base name that is
  // not the program's, such as `notes.json` or `Other.py`.
  const std::vector<fs::path> others = {
      data / "audio_sources" / "notes.txt", data / "audio_sources" / (cache + ".wav.4194305.tmp"),
      log / "notes.json.0123456789abcdef.tmp", scripts / ("Other.py." + token + ".tessora_trial_tmp"),
      bridge / "free_backend_probe_state.json.k2x9_a1b.tmp"};
  for (const fs::path &path : removed)
    testing::write_aged_file(path, "left over", minutes(11));
  for (const fs::path &path : young)
    testing::write_aged_file(path, "being written", minutes(9));
  for (const fs::path &path : others)
    testing::write_aged_file(path, "someone else's", minutes(11));
  // Both names fit the patterns of removable files, so only their being a link and a FIFO spares
  // them. They are made after the aged files because create_symlink needs `audio_sources` to exist
  // already.
  const fs::path link = data / "audio_sources" / (cache + ".wav.1111111111111111.tmp");
  const fs::path fifo = data / "preview_cache" / "waveforms" / (cache + "_320x96.2222222222222222.tmp.png");
  fs::create_symlink(outside, link);
  plant(fifo, true, {});

  QProcess program;
  // Started without `--render-ui`, so the program keeps running and has to be killed once it has
  // logged its window.
  start_program(program, NIMBREL_OSTRAND_PATH, {}, dir.path(),
                {{"TESSORA_TRIAL_DATA_DIR", text(data)},
                 {"TESSORA_TRIAL_TEST_DIR", text(log)},
                 {"HOME", text(dir / "home")},
                 {"LOCALAPPDATA", text(dir / "local")}});
  // The leftovers must be gone by the time this event is logged. Killing the program before it
  // would make the checks below a matter of timing.
  ASSERT_TRUE(wait_for_event(log, "window_shown")) << program.readAllStandardError().toStdString();
  program.kill();
  program.waitForFinished(30000);

  // symlink_status looks at the entry itself, so even a dangling link left at such a name would
  // count as still there.
  for (const fs::path &path : removed)
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  for (const fs::path &path : young)
    EXPECT_EQ(testing::read_text_file(path), "being written") << path;
  for (const fs::path &path : others)
    EXPECT_EQ(testing::read_text_file(path), "someone else's") << path;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(testing::read_text_file(outside), "outside");
}

// No environment variable reaches how the shipped libraries name their temporary
// files: the tests' former switch is gone from both.
TEST(Ostrand, TheLibrariesHoldNoSwitchForTemporaryNames) {
  for (const char *library : {NIMBREL_MAIN_LIBRARY, NIMBREL_TAMSEL_LIBRARY}) {
    const std::string bytes = testing::read_text_file(library);
    // An empty or stubby file would pass the search below without proving anything, so a plausible
    // size is demanded first. The search covers the whole binary, as std::string does not stop at
    // zero bytes.
    ASSERT_GT(bytes.size(), 100000u) << library;
    EXPECT_EQ(bytes.find("NIMBREL_FIXED_TEMPORARY_TOKEN"), std::string::npos) << library;
  }
}

// A store that is a folder or a FIFO, with no last-good copy, is a store that cannot
// be read: the load box and status 70, never an empty library.
TEST(Ostrand, AStoreThatIsAFolderOrAFifoEndsTheStartWithTheLoadBoxAnd70) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    TempDir dir;
    const fs::path store = dir / "data" / "trial_assets.json";
    // The folder gets an entry inside so that the final check can see that it was kept, and not
    // replaced by an empty one.
    if (fifo)
      plant(store, true, {});
    else
      fs::create_directories(store / "inside");

    const Finished run =
        run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", text(dir / "shot.png")}, dir.path(),
                    {{"TESSORA_TRIAL_DATA_DIR", text(dir / "data")}, {"TESSORA_TRIAL_TEST_DIR", text(dir / "log")}});
    EXPECT_TRUE(run.exited_normally);
    EXPECT_EQ(run.status, 70) << run.error_output;
    EXPECT_NE(run.error_output.find("素材資料讀取失敗\n免費版素材資料讀取失敗，為避免覆蓋既有資料，本次不會自動重建。"),
              std::string::npos)
        << run.error_output;
    // Only the presence of this event matters here, so the list is searched and not compared as a
    // whole.
    const Names events = logged_event_names(dir / "log");
    EXPECT_NE(std::find(events.begin(), events.end(), "store_load_failed"), events.end());
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
    EXPECT_EQ(fifo ? fs::is_fifo(store) : fs::is_directory(store / "inside"), true);
  }
}

TEST_F(PackagedTree, ThePackagedProgramKeepsItsDataAndLogBesideTheExecutable) {
  // The run below is given neither the data nor the test folder variable, so the program has to
  // fall back to its own folder, which the tests read as `app`.
  const fs::path app = copy_of_installed_tree();
  for (const char *shipped : {"Ostrand", "libmain.so", "libTamsel.so", "nimbrel_free.packaged",
                              "assets/icons/Tessora_pro.ico", "trial_backend", "tools"})
    EXPECT_TRUE(fs::exists(app / shipped)) << shipped;
  const fs::path legacy = dir / "local" / "TessoraTrial";
  testing::write_text_file(legacy / "audio_sources" / "a.wav", "wav");
  // The pieces join to `{"sfx": [{"file_path": "<legacy>/audio_sources/a.wav"}]}`. The stored path
  // is absolute and points into the old folder, so a migration that copied only the bytes would
  // leave it pointing there.
  testing::write_text_file(legacy / "trial_assets.json",
                           R"({"sfx": [{"file_path": ")" + (legacy / "audio_sources" / "a.wav").string() + "\"}]}");

  // The relative picture name is resolved against the working folder, so the picture appears in
  // `dir` and not beside the executable.
  const Finished run =
      run_program(app / "Ostrand", {"--render-ui", "shot.png"}, dir.path(), {{"LOCALAPPDATA", text(dir / "local")}});

  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(picture_size(dir / "shot.png"), QSize(520, 720));
  EXPECT_EQ(logged_event_names(app), (Names{"application_start", "portable_data_ready", "window_shown",
                                            "insert_shortcut_initialized", "application_exit"}));
  // Compared as a whole, this also shows that `legacy_entries_skipped` is absent when nothing was
  // skipped.
  EXPECT_EQ(logged_payload(app, "portable_data_ready"),
            (Json{{"data_dir", path_to_text(app)}, {"legacy_data_migrated", true}}));
  EXPECT_TRUE(fs::exists(app / "Tessora_trial_LATEST_RESULT.json"));
  EXPECT_EQ(testing::logged_events(app).front()["executable"], path_to_text(app / "Ostrand"));
  EXPECT_EQ(testing::read_text_file(app / "audio_sources" / "a.wav"), "wav");
  // The path was rewritten during the migration to the copied file in the new data folder.
  EXPECT_EQ(read_json_file(app / "trial_assets.json")["sfx"][0]["file_path"],
            path_to_text(app / "audio_sources" / "a.wav"));
  for (const char *folder : {"card_imports", "preview_cache/waveforms", "preview_cache/prepared_audio"})
    EXPECT_TRUE(fs::is_directory(app / folder)) << folder;
}

// Links and special files in the legacy tree are skipped and named in the start's
// event: nothing of an outside folder reaches the data folder, and the start succeeds.
TEST_F(PackagedTree, ALegacyTreeWithALinkOutsideAndAFifoMigratesTheRest) {
  const fs::path app = copy_of_installed_tree();
  const fs::path legacy = dir / "local" / "TessoraTrial";
  testing::write_text_file(dir / "outside" / "passwd", "outside");
  testing::write_text_file(legacy / "audio_sources" / "a.wav", "wav");
  // The links stand at two depths: `etc` lies inside a migrated folder, while `card_imports` is
  // itself a link where a folder is expected.
  fs::create_directory_symlink(dir / "outside", legacy / "audio_sources" / "etc");
  fs::create_directory_symlink(dir / "outside", legacy / "card_imports");
  ASSERT_EQ(::mkfifo((legacy / "audio_sources" / "pipe").c_str(), 0600), 0);

  const Finished run = run_program(app / "Ostrand", {"--render-ui", text(dir / "shot.png")}, dir.path(),
                                   {{"LOCALAPPDATA", text(dir / "local")}});

  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  // Arrays compare in order, so the top-level link must be named before the two entries inside
  // `audio_sources`.
  EXPECT_EQ(logged_payload(app, "portable_data_ready"),
            (Json{{"data_dir", path_to_text(app)},
                  {"legacy_data_migrated", true},
                  {"legacy_entries_skipped",
                   {path_to_text(legacy / "card_imports"), path_to_text(legacy / "audio_sources" / "etc"),
                    path_to_text(legacy / "audio_sources" / "pipe")}}}));
  EXPECT_EQ(testing::folder_entries(app / "audio_sources"), (Names{"a.wav"}));
  // `passwd` would be listed here if the link had been followed.
  EXPECT_EQ(testing::folder_entries(app / "card_imports"), (Names{}));
}

TEST_F(PackagedTree, ALegacyStoreNestedDeepEndsScreenshotModeWithTheCriticalBoxText) {
  const fs::path app = copy_of_installed_tree();
  const fs::path legacy = dir / "local" / "TessoraTrial";
  // 200000 bytes of balanced, well-formed brackets: the depth is the only trouble. A parser that
  // recurses once per level could exhaust its stack here, so the checks ask for an orderly end
  // with `InvalidDataError`.
  testing::write_text_file(legacy / "trial_assets.json", std::string(100000, '[') + std::string(100000, ']'));

  const Finished run = run_program(app / "Ostrand", {"--render-ui", text(dir / "shot.png")}, dir.path(),
                                   {{"LOCALAPPDATA", text(dir / "local")}});

  EXPECT_TRUE(run.exited_normally) << run.error_output;
  EXPECT_EQ(run.status, 1) << run.error_output;
  EXPECT_NE(run.error_output.find("免費版資料夾建立失敗\n無法在 EXE 同層建立字卡、音效與快取資料。"), std::string::npos)
      << run.error_output;
  EXPECT_EQ(logged_event_names(app), (Names{"application_start", "portable_data_failed"}));
  EXPECT_EQ(logged_payload(app, "portable_data_failed")["exception_type"], "InvalidDataError");
  // The store that could not be read must not turn up in the new data folder either.
  EXPECT_FALSE(fs::exists(app / "trial_assets.json"));
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

// No window system at all: neither a display nor a platform named.
const QStringList NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST_F(PackagedTree, WithoutADisplayScreenshotModeDrawsOffscreenAndANormalStartSaysWhy) {
  const fs::path installed = copy_of_installed_tree();
  for (const fs::path &program : {installed / "Ostrand", fs::path(NIMBREL_OSTRAND_PATH)}) {
    SCOPED_TRACE(program);
    TempDir run_dir;
    // Given to both programs, so that the installed one does not use its own folder for data and
    // log.
    const std::vector<std::pair<QString, QString>> folders = {{"TESSORA_TRIAL_DATA_DIR", text(run_dir / "data")},
                                                              {"TESSORA_TRIAL_TEST_DIR", text(run_dir / "log")}};
    const Finished shot = run_program(program, {"--render-ui", "shot.png"}, run_dir.path(), folders, NO_DISPLAY);
    EXPECT_TRUE(shot.exited_normally);
    EXPECT_EQ(shot.status, 0) << shot.error_output;
    EXPECT_EQ(picture_size(run_dir / "shot.png"), QSize(520, 720));

    // The same folders are used again, now without `--render-ui`: a window that nobody could see
    // has to be refused with a reason, not drawn offscreen.
    const Finished start = run_program(program, {}, run_dir.path(), folders, NO_DISPLAY);
    EXPECT_TRUE(start.exited_normally);
    EXPECT_EQ(start.status, 1) << start.error_output;
    EXPECT_NE(start.error_output.find("No display to show the window on"), std::string::npos) << start.error_output;
    // Qt's own message about a platform plugin that cannot start speaks of reinstalling the
    // application. Its absence shows that the program gave its reason before Qt gave up.
    EXPECT_EQ(start.error_output.find("Reinstalling"), std::string::npos) << start.error_output;
  }
}

// Folder names are bytes on Linux; one that is not UTF-8 still names the folder the
// program lives and writes in. QProcess takes texts, so a shell started with the
// bytes in its environment runs the program.
TEST_F(PackagedTree, AFolderNameThatIsNotUtf8HoldsTheLogAndThePicture) {
  // The bytes 0xff and 0xfe never occur in valid UTF-8, so no text conversion can carry this name
  // through unchanged.
  const std::string name = "app\xff\xfe";
  const fs::path app = copy_of_installed_tree(name);
  const fs::path picture = dir / name / "shot.png";
  // Set in this process for the shell to inherit; both must stay alive until run_program returns.
  testing::ScopedEnv app_env("NIMBREL_TEST_APP", app.native());
  testing::ScopedEnv picture_env("NIMBREL_TEST_PICTURE", picture.native());

  // The quotes keep the shell from splitting the paths, and `exec` puts the program in the shell's
  // place, so the status and the kind of exit are the program's own.
  const Finished run =
      run_program("/bin/sh", {"-c", R"(cd "$NIMBREL_TEST_APP" && exec ./Ostrand --render-ui "$NIMBREL_TEST_PICTURE")"},
                  dir.path(), {});

  EXPECT_TRUE(run.exited_normally);
  EXPECT_EQ(run.status, 0) << run.error_output;
  EXPECT_EQ(logged_event_names(app), (Names{"application_start", "portable_data_ready", "window_shown",
                                            "insert_shortcut_initialized", "application_exit"}));
  const std::string shown = path_to_qstring(app).toStdString(); // U+FFFD for each stray byte
  EXPECT_EQ(testing::logged_events(app).front()["executable"], shown + "/Ostrand");
  EXPECT_EQ(logged_payload(app, "portable_data_ready")["data_dir"], shown);
  // The file is read through its byte path and decoded from memory, because picture_size would
  // convert the name to a QString and lose the two bytes.
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(testing::read_text_file(picture))).size(), QSize(520, 720));
}

// The run paths of a binary, as readelf shows them ("[a:b]"), in order.
std::vector<std::string> run_path_entries(const fs::path &binary) {
  QProcess readelf;
  readelf.start("readelf", {"-d", text(binary)});
  EXPECT_TRUE(readelf.waitForFinished(30000)) << binary;
  std::vector<std::string> entries;
  // Splitting keeps empty parts, which is what the caller looks for: `[$ORIGIN:]` gives `$ORIGIN`
  // and an empty entry, and `[]` gives one empty entry. If readelf yields nothing, the list stays
  // empty and the caller's comparison fails.
  for (const QString &line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n')) {
    const qsizetype open = line.indexOf('['), close = line.lastIndexOf(']');
    if ((line.contains("(RUNPATH)") || line.contains("(RPATH)")) && open >= 0 && close > open)
      for (const QString &entry : line.mid(open + 1, close - open - 1).split(':'))
        entries.push_back(entry.toStdString());
  }
  return entries;
}

// An empty entry would make the loader look for libraries in the working folder.
TEST_F(PackagedTree, RunPathsHoldNoEmptyEntry) {
  const fs::path built = fs::path(NIMBREL_OSTRAND_PATH).parent_path();
  const fs::path installed = copy_of_installed_tree();
  // `$ORIGIN` is the loader's word for the folder of the binary itself, so the libraries are found
  // beside it wherever the tree is copied. Any further entry fails the comparison, not just an
  // empty one.
  for (const fs::path &folder : {built, installed})
    for (const char *binary : {"Ostrand", "libmain.so", "libTamsel.so"})
      EXPECT_EQ(run_path_entries(folder / binary), (Names{"$ORIGIN"})) << folder / binary;
}

TEST_F(PackagedTree, WithoutTamselNothingOfTheProgramRuns) {
  const fs::path app = copy_of_installed_tree();
  fs::remove(app / "libTamsel.so");

  const Finished run =
      run_program(app / "Ostrand", {"--render-ui", text(dir / "shot.png")}, dir.path(),
                  {{"TESSORA_TRIAL_DATA_DIR", text(dir / "data")}, {"TESSORA_TRIAL_TEST_DIR", text(dir / "log")}});

  // Only success is ruled out; the error output must then name the missing library.
  EXPECT_FALSE(run.exited_normally && run.status == 0);
  EXPECT_NE(run.error_output.find("libTamsel.so"), std::string::npos) << run.error_output;
  // Not even the folders were created, so the program had not begun its own work.
  EXPECT_FALSE(fs::exists(dir / "log"));
  EXPECT_FALSE(fs::exists(dir / "data"));
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

} // namespace
} // namespace nimbrel
