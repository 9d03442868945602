// The data folder's lock between real processes: the built program, started and
// killed, and a helper that holds the lock file the way a running program does.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "tests/support/logged_events.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folder_lock.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::Finished;
using testing::TempDir;
using Names = std::vector<std::string>;

bool stands(const fs::path &path) { return fs::exists(fs::symlink_status(path)); }

// Starts of the built program in screenshot mode on a data folder of its own.
class DataFolderLockProcess : public ::testing::Test {
protected:
  fs::path data() const { return dir / "data"; }
  fs::path lock() const { return data() / DATA_FOLDER_LOCK_NAME; }
  fs::path picture() const { return dir / "shot.png"; }

  testing::Environment environment() const {
    return {{"TESSORA_TRIAL_DATA_DIR", path_to_qstring(data())},
            {"TESSORA_TRIAL_TEST_DIR", path_to_qstring(dir / "log")},
            {"HOME", path_to_qstring(dir / "home")}};
  }
  void start(QProcess &process) const {
    testing::start_program(process, NIMBREL_OSTRAND_PATH, {"--render-ui", path_to_qstring(picture())}, dir.path(),
                           environment());
  }
  Finished run() const {
    return testing::run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", path_to_qstring(picture())}, dir.path(),
                                environment());
  }

  // How long a start takes, on this machine, to make its lock file, in microseconds.
  int microseconds_to_the_lock() const {
    QProcess child;
    start(child);
    EXPECT_TRUE(child.waitForStarted(30000));
    QElapsedTimer clock;
    clock.start();
    while (!stands(lock()) && clock.elapsed() < 30000)
      QThread::usleep(200);
    const int taken = static_cast<int>(clock.nsecsElapsed() / 1000);
    child.kill();
    child.waitForFinished(30000);
    fs::remove(lock());
    return taken;
  }

  // A start that works: status 0, its picture saved, and no lock file once it has ended.
  void expect_a_start_that_works() const {
    fs::remove(picture());
    const Finished finished = run();
    EXPECT_TRUE(finished.exited_normally);
    EXPECT_EQ(finished.status, 0) << finished.error_output;
    EXPECT_EQ(QImage(path_to_qstring(picture())).size(), QSize(520, 720));
    EXPECT_FALSE(stands(lock()));
  }

  // A start that ends with status 1 and the box `title` + `text` on standard error,
  // having written nothing into the data folder.
  void expect_a_refused_start(const std::string &title, const std::string &text) const {
    fs::remove(picture());
    const Names entries = testing::folder_entries(data());
    const Finished finished = run();
    EXPECT_TRUE(finished.exited_normally);
    EXPECT_EQ(finished.status, 1) << finished.error_output;
    EXPECT_NE(finished.error_output.find(title + "\n" + text + "\n"), std::string::npos) << finished.error_output;
    EXPECT_EQ(testing::folder_entries(data()), entries);
    EXPECT_FALSE(stands(picture()));
  }

  void expect_in_use() const {
    expect_a_refused_start("Nimbrel Free 已在執行", "Nimbrel Free 已在執行\n\n資料位置：" + path_to_text(data()));
  }

  TempDir dir;
};

TEST_F(DataFolderLockProcess, ALockFileThatNoProgramHoldsIsTakenOverWhateverItHolds) {
  constexpr std::chrono::minutes fresh{0}, three_days{72 * 60};
  const std::vector<std::tuple<std::string, std::string, std::chrono::minutes>> leftovers = {
      {"empty", "", fresh},
      {"empty, three days old", "", three_days},
      {"garbled", "\xff\xfe garbled\n\n", fresh},
      {"a dead owner's", "2147483646\nOstrand\nhost\n", three_days}};
  for (const auto &[name, bytes, age] : leftovers) {
    SCOPED_TRACE(name);
    testing::write_aged_file(lock(), bytes, age);
    expect_a_start_that_works();
  }
}

// The helper holds the lock as the program does between taking it and writing its
// owner, or with any content: the content never decides.
TEST_F(DataFolderLockProcess, ALiveHolderRefusesTheNextStartWhateverItsFileHolds) {
  for (const std::string bytes : {"", "\xff\xfe garbled\n", "2147483646\nOstrand\nhost\n"}) {
    SCOPED_TRACE(bytes);
    testing::write_text_file(lock(), bytes);
    QProcess holder;
    holder.start(NIMBREL_LOCK_HOLDER_PATH, {path_to_qstring(lock())});
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readAllStandardOutput().toStdString(), "locked\n");

    expect_in_use();
    EXPECT_EQ(testing::read_text_file(lock()), bytes);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    expect_a_start_that_works();
  }
}

// A kill can land anywhere in the start: before the lock file is made, between making
// and locking it, before its owner is written, or after. The kills spread over twice
// the time a start takes to make its lock here, so that a slow machine (a sanitized
// build) spreads them as widely around that moment as a fast one.
TEST_F(DataFolderLockProcess, StartsKilledInTheirFirstMillisecondsNeverLeaveALockThatRefusesTheNext) {
  const int spread = std::max(20000, 2 * microseconds_to_the_lock());
  int left_behind = 0;
  for (int kill = 1; kill <= 300; ++kill) {
    QProcess child;
    start(child);
    ASSERT_TRUE(child.waitForStarted(30000));
    QThread::usleep(QRandomGenerator::global()->bounded(spread));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    left_behind += stands(lock());
    if (kill % 50 == 0) {
      SCOPED_TRACE(kill);
      expect_a_start_that_works();
    }
  }
  EXPECT_GT(left_behind, 0) << "no kill came after a lock file was made";
}

TEST_F(DataFolderLockProcess, SomethingOtherThanAFileAtTheLockNameEndsTheStartWithItsBox) {
  const fs::path outside = dir / "outside.txt";
  testing::write_text_file(outside, "outside");
  for (const std::string kind : {"fifo", "link", "dangling link", "folder"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(data());
    fs::create_directories(data());
    if (kind == "fifo")
      ASSERT_EQ(::mkfifo(lock().c_str(), 0600), 0);
    else if (kind == "folder")
      testing::write_text_file(lock() / "inside", "inside");
    else
      fs::create_symlink(kind == "link" ? outside : dir / "missing", lock());

    expect_a_refused_start("免費版資料夾鎖定失敗",
                           "無法建立資料夾的鎖定檔，這個名稱已被資料夾、連結或其他特殊檔案佔用：\n" +
                               path_to_text(lock()) + "\n\n請移除這個項目後再開啟。\n\n資料位置：" +
                               path_to_text(data()));
    EXPECT_EQ(testing::logged_payload(dir / "log", "portable_data_failed")["exception_type"], "LockNameTakenError");
    EXPECT_EQ(fs::symlink_status(lock()).type(), kind == "fifo"     ? fs::file_type::fifo
                                                 : kind == "folder" ? fs::file_type::directory
                                                                    : fs::file_type::symlink);
    EXPECT_EQ(testing::read_text_file(outside), "outside");
    EXPECT_FALSE(stands(dir / "missing"));
    fs::remove_all(dir / "log");
  }
}

// The errno of making `path` here (EACCES for sysfs, EROFS where it is mounted read
// only), or 0 when it can be made after all.
int reason_a_file_cannot_be_made(const fs::path &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0)
    return errno;
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}

// A data folder name that leaves no room for the lock file's name.
fs::path folder_too_long_for_its_lock(const fs::path &base) {
  fs::path folder = base;
  while (folder.native().size() < 4000)
    folder /= std::string(200, 'a');
  return folder / std::string(4085 - folder.native().size() - 1, 'b');
}

TEST_F(DataFolderLockProcess, ALockFileThatCannotBeMadeShowsTheSystemsReason) {
  const fs::path file = dir / "file";
  testing::write_text_file(file, "");
  struct Case {
    std::string name;
    fs::path folder, failing;
    std::errc reason;
  };
  std::vector<Case> cases = {{"a file where the data folder goes", file, file, std::errc::not_a_directory}};
  const fs::path long_folder = folder_too_long_for_its_lock(dir.path());
  cases.push_back({"a name too long", long_folder, long_folder / DATA_FOLDER_LOCK_NAME, std::errc::filename_too_long});
  const fs::path unwritable = "/sys/kernel"; // a folder that not even root can write in
  if (const int refused = reason_a_file_cannot_be_made(unwritable / DATA_FOLDER_LOCK_NAME))
    cases.push_back(
        {"a folder nobody can write", unwritable, unwritable / DATA_FOLDER_LOCK_NAME, static_cast<std::errc>(refused)});
  for (const Case &each : cases) {
    SCOPED_TRACE(each.name);
    const Finished finished =
        testing::run_program(NIMBREL_OSTRAND_PATH, {"--render-ui", path_to_qstring(picture())}, dir.path(),
                             {{"TESSORA_TRIAL_DATA_DIR", path_to_qstring(each.folder)},
                              {"TESSORA_TRIAL_TEST_DIR", path_to_qstring(dir / "log")},
                              {"HOME", path_to_qstring(dir / "home")}});
    EXPECT_EQ(finished.status, 1) << finished.error_output;
    const std::string reason = std::make_error_code(each.reason).message() + ": '" + path_to_text(each.failing) + "'";
    EXPECT_NE(finished.error_output.find("免費版資料夾建立失敗\n無法在 EXE 同層建立字卡、音效與快取資料。"),
              std::string::npos)
        << finished.error_output;
    EXPECT_NE(finished.error_output.find("\n\n錯誤：" + reason + "\n"), std::string::npos) << finished.error_output;
  }
}

} // namespace
} // namespace nimbrel
