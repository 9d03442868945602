/*
 * Checks how ffmpeg is found and how a child process is run. The lookup prefers a regular file in
 * the resource folder and then follows the search path. The run tests put small shell scripts in
 * place of ffmpeg and look at exit code, outputs, start failures, crashes and time-outs; a run
 * that cannot start or takes too long gives no value, while a failing exit code is still a result.
 */
#include <chrono>
#include <csignal>

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "trial_free_app/main/store/ffmpeg_runner.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::write_script;

TEST(FfmpegLookup, TheShippedCopyWinsOnlyAsARegularFile) {
  testing::FakeFfmpeg on_path;
  testing::TempDir resources;
  const fs::path shipped = resources / "tools" / "ffmpeg" / "ffmpeg";

  fs::create_directories(shipped); // a folder does not count
  EXPECT_EQ(find_ffmpeg_executable(resources.path()), on_path.path());

  // The empty folder has to go before a script can take the same path.
  fs::remove(shipped);
  write_script(shipped, "exit 0");
  EXPECT_EQ(find_ffmpeg_executable(resources.path()), shipped);
}

TEST(FfmpegLookup, FollowsTheSearchPathAtEveryCall) {
  testing::TempDir resources;
  {
    // Lives in its own block, so its effect ends before the fake is set up. The same call then
    // gives a different answer, which a remembered lookup would not.
    testing::NoFfmpeg nothing;
    EXPECT_EQ(find_ffmpeg_executable(resources.path()), std::nullopt);
    EXPECT_EQ(bundled_ffmpeg_path(), std::nullopt);
  }
  testing::FakeFfmpeg fake;
  EXPECT_EQ(bundled_ffmpeg_path(), fake.path());
}

class FfmpegRunTest : public ::testing::Test {
protected:
  fs::path script(const std::string &body) {
    // The counter gives each script of a test its own file.
    const fs::path path = dir_ / ("child" + std::to_string(++count_));
    write_script(path, body);
    return path;
  }
  testing::TempDir dir_;
  int count_ = 0;
};

TEST_F(FfmpegRunTest, GivesTheExitCodeAndBothOutputsAsBytes) {
  const fs::path child = script("printf 'out\\377\\000x'; printf 'bad input\\n\\376' >&2; exit 1");
  const auto run = run_ffmpeg({child.string(), "unused"}, 10);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 1);
  // The length 6 is needed because the literal holds a null byte, where a plain C string would
  // end.
  EXPECT_EQ(run->standard_output, std::string("out\xff\0x", 6));
  EXPECT_EQ(run->standard_error, "bad input\n\xfe");
}

TEST_F(FfmpegRunTest, PassesEveryArgumentUnchangedWithoutAShell) {
  const fs::path child = script("for a in \"$@\"; do printf '[%s]' \"$a\"; done");
  const auto run = run_ffmpeg({child.string(), "a b", "$HOME", "-", "'q'", "音效;|*"}, 10);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->standard_output, "[a b][$HOME][-]['q'][音效;|*]");
}

TEST_F(FfmpegRunTest, StandardInputIsTheNullDevice) {
  const auto run = run_ffmpeg({script("cat; echo done").string()}, 10);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->standard_output, "done\n");
}

TEST_F(FfmpegRunTest, FailuresToStartGiveNoValue) {
  // The child would create this file if it ran, so its absence shows that the bad arguments were
  // refused before the start.
  const fs::path marker = dir_ / "started";
  const fs::path child = script("touch '" + marker.string() + "'");
  EXPECT_EQ(run_ffmpeg({(dir_ / "no-such-program").string()}, 10), std::nullopt);
  EXPECT_EQ(run_ffmpeg({}, 10), std::nullopt);
  EXPECT_EQ(run_ffmpeg({child.string(), std::string("a\0b", 3)}, 10), std::nullopt);
  EXPECT_EQ(run_ffmpeg({child.string(), "\xff"}, 10), std::nullopt);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(FfmpegRunTest, ACrashIsNeverExitCodeZero) {
  const auto run = run_ffmpeg({script("echo partial >&2; kill -SEGV $$").string()}, 10);
  ASSERT_TRUE(run);
  // Death by a signal is given as the negated signal number, which keeps it apart from ordinary
  // exit codes.
  EXPECT_EQ(run->exit_code, -SIGSEGV);
  EXPECT_EQ(run->standard_error, "partial\n");
}

TEST_F(FfmpegRunTest, ATimeOutKillsTheChildAndWaitsForIt) {
  const fs::path pid_file = dir_ / "pid";
  // exec keeps the process id, so the number in the file is that of the sleep itself.
  const fs::path child = script("echo $$ > '" + pid_file.string() + "'; exec sleep 30");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run_ffmpeg({child.string()}, 0.5), std::nullopt);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));
  const pid_t pid = std::stoi(testing::read_text_file(pid_file));
  // Signal 0 just asks whether the process exists. A killed child that was not waited for would
  // still be found.
  EXPECT_NE(::kill(pid, 0), 0); // killed and reaped
}

TEST_F(FfmpegRunTest, RunsInsideARunningEventLoop) {
  const fs::path child = script("sleep 0.2; echo late");
  std::optional<FfmpegRun> run;
  QEventLoop loop;
  // Fires once the loop is running, so the call has to wait for its child from inside an event
  // handler.
  QTimer::singleShot(0, &loop, [&] {
    run = run_ffmpeg({child.string()}, 10);
    loop.quit();
  });
  loop.exec();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->standard_output, "late\n");
}

} // namespace
} // namespace nimbrel
