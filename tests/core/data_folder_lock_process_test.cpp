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
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "tests/support/logged_events.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folder_lock.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::Finished;
using testing::TempDir;
using Names = std::vector<std::string>;

bool stands(const fs::path &path) { return fs::exists(fs::symlink_status(path)); }

// Another user than the one the tests run as.
struct User {
  uid_t uid;
  gid_t gid;
};

// The user "nobody", when the tests run as root and so can start a program as another
// user.
std::optional<User> another_user() {
  const passwd *entry = ::getpwnam("nobody");
  if (::geteuid() != 0 || entry == nullptr)
    return std::nullopt;
  return User{entry->pw_uid, entry->pw_gid};
}

// Gives `folder` and all it holds to `user`.
void hand_over(const fs::path &folder, const User &user) {
  ASSERT_EQ(::lchown(folder.c_str(), user.uid, user.gid), 0) << folder;
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
}

// How many records of `event` the log holds; none while a running program is just
// appending a line, which the next look sees whole.
size_t whole_logged_count(const fs::path &log, const std::string &event) {
  try {
    return testing::logged_events(log, event).size();
  } catch (const std::exception &) {
    return 0;
  }
}

// Makes the process start as `user`, when one is given.
void start_as(QProcess &process, const std::optional<User> &user) {
  if (user)
    process.setChildProcessModifier([user] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0)
        ::_exit(126);
    });
}

// How a start is made: on a file system with locks or without (the start's flock then
// always fails, as on a share without its lock service), as this test's user or
// another.
struct How {
  bool without_file_locks = false;
  std::optional<User> user;
};

// Starts of the built program in screenshot mode on a data folder of its own.
class DataFolderLockProcess : public ::testing::Test {
protected:
  fs::path data() const { return dir / "data"; }
  fs::path lock() const { return data() / DATA_FOLDER_LOCK_NAME; }
  fs::path picture() const { return dir / "shot.png"; }

  testing::Environment environment(const How &how) const {
    testing::Environment variables = {{"TESSORA_TRIAL_DATA_DIR", path_to_qstring(data())},
                                      {"TESSORA_TRIAL_TEST_DIR", path_to_qstring(dir / "log")},
                                      {"HOME", path_to_qstring(dir / "home")}};
    if (how.without_file_locks) {
      variables.push_back({"LD_PRELOAD", NIMBREL_NO_FILE_LOCKS_PATH});
      // A sanitized build's runtime would otherwise refuse a library loaded before it.
      variables.push_back({"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0"});
    }
    return variables;
  }
  // In screenshot mode unless `arguments` are given.
  QStringList render_arguments() const { return {"--render-ui", path_to_qstring(picture())}; }
  void start(QProcess &process, const How &how = {}, const std::optional<QStringList> &arguments = {}) const {
    start_as(process, how.user);
    testing::start_program(process, NIMBREL_OSTRAND_PATH, arguments.value_or(render_arguments()), dir.path(),
                           environment(how));
  }
  Finished run(const How &how = {}) const {
    return testing::run_program(NIMBREL_OSTRAND_PATH, render_arguments(), dir.path(), environment(how), {},
                                [&how](QProcess &process) { start_as(process, how.user); });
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
  void expect_a_start_that_works(const How &how = {}) const {
    fs::remove(picture());
    const Finished finished = run(how);
    EXPECT_TRUE(finished.exited_normally);
    EXPECT_EQ(finished.status, 0) << finished.error_output;
    EXPECT_EQ(QImage(path_to_qstring(picture())).size(), QSize(520, 720));
    EXPECT_FALSE(stands(lock()));
  }

  // A start that ends with status 1 and the box `title` + `text` on standard error,
  // having written nothing into the data folder.
  void expect_a_refused_start(const std::string &title, const std::string &text, const How &how = {}) const {
    fs::remove(picture());
    const Names entries = testing::folder_entries(data());
    const Finished finished = run(how);
    EXPECT_TRUE(finished.exited_normally);
    EXPECT_EQ(finished.status, 1) << finished.error_output;
    EXPECT_NE(finished.error_output.find(title + "\n" + text + "\n"), std::string::npos) << finished.error_output;
    EXPECT_EQ(testing::folder_entries(data()), entries);
    EXPECT_FALSE(stands(picture()));
  }

  void expect_killed_starts_to_leave_no_lock_that_refuses(int kills, const How &how) const {
    const int spread = std::max(20000, 2 * microseconds_to_the_lock());
    int left_behind = 0;
    for (int kill = 1; kill <= kills; ++kill) {
      QProcess child;
      start(child, how);
      ASSERT_TRUE(child.waitForStarted(30000));
      QThread::usleep(QRandomGenerator::global()->bounded(spread));
      child.kill();
      ASSERT_TRUE(child.waitForFinished(30000));
      left_behind += stands(lock());
      if (kill % 50 == 0) {
        SCOPED_TRACE(kill);
        expect_a_start_that_works(how);
      }
    }
    EXPECT_GT(left_behind, 0) << "no kill came after a lock file was made";
  }

  std::string in_use_text() const { return "Nimbrel Free 已在執行\n\n資料位置：" + path_to_text(data()); }
  void expect_in_use(const How &how = {}) const { expect_a_refused_start("Nimbrel Free 已在執行", in_use_text(), how); }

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
  expect_killed_starts_to_leave_no_lock_that_refuses(300, {});
}

// Without file locks a killed start leaves its file: empty, or with the record of a
// program that has ended.
TEST_F(DataFolderLockProcess, WithoutFileLocksStartsKilledEarlyNeverLeaveALockThatRefusesTheNext) {
  expect_killed_starts_to_leave_no_lock_that_refuses(100, {true, std::nullopt});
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

// A start that cannot see the owner of a lock file it cannot open for writing still
// takes a free one: it is replaced by a new file.
TEST_F(DataFolderLockProcess, AFreeLockFileWithASecondNameIsReplacedAndTheOtherNameKeepsItsBytes) {
  const fs::path notes = dir / "notes.txt";
  testing::write_text_file(notes, "my notes\n");
  fs::create_directories(data());
  fs::create_hard_link(notes, lock());
  expect_a_start_that_works();
  EXPECT_EQ(testing::read_text_file(notes), "my notes\n");
  EXPECT_EQ(fs::hard_link_count(notes), 1u);
}

// Left by a run under sudo, by another user's copy on a shared folder, or made read
// only: the user cannot write the file, but the folder lets its name be replaced.
TEST_F(DataFolderLockProcess, ALockFileTheUserCannotWriteIsTakenOverWhenFreeAndRefusesWhenHeld) {
  const std::optional<User> user = another_user();
  if (!user)
    GTEST_SKIP() << "starting a program as another user needs root";
  const std::string dead_owner = "2147483646\nOstrand\n" + host_name() + "\n";
  for (const std::string kind : {"another user's, with a dead owner", "the user's own, read only"}) {
    SCOPED_TRACE(kind);
    testing::write_text_file(lock(), dead_owner);
    hand_over(dir.path(), *user);
    if (kind == "another user's, with a dead owner") {
      ASSERT_EQ(::lchown(lock().c_str(), 0, 0), 0);
    }
    fs::permissions(lock(), kind == "the user's own, read only"
                                ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                                : fs::perms(0644));
    expect_a_start_that_works({false, user});
    struct stat picture_status {};
    ASSERT_EQ(::stat(picture().c_str(), &picture_status), 0);
    EXPECT_EQ(picture_status.st_uid, user->uid) << "the start did not run as the other user";
  }

  testing::write_text_file(lock(), dead_owner);
  QProcess holder; // this test's user, root, holds its own file
  holder.start(NIMBREL_LOCK_HOLDER_PATH, {path_to_qstring(lock())});
  ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
  expect_in_use({false, user});
  EXPECT_EQ(testing::read_text_file(lock()), dead_owner);
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
}

TEST_F(DataFolderLockProcess, WithoutFileLocksAStartGoesOnAndTakesOverWhatWasLeftBehind) {
  const How without_locks{true, std::nullopt};
  const std::vector<std::pair<std::string, std::optional<std::string>>> leftovers = {
      {"nothing", std::nullopt},
      {"empty", ""},
      {"garbled", "\xff\xfe garbled\n\n"},
      {"a dead owner's", "2147483646\nOstrand\n" + host_name() + "\n"}};
  for (const auto &[name, bytes] : leftovers) {
    SCOPED_TRACE(name);
    if (bytes)
      testing::write_text_file(lock(), *bytes);
    expect_a_start_that_works(without_locks);
  }
  const std::vector<Json> logged = testing::logged_events(dir / "log", "data_folder_has_no_locks");
  ASSERT_EQ(logged.size(), leftovers.size());
  EXPECT_EQ(logged[0]["payload"], Json({{"lock_file", path_to_text(lock())}, {"reason", "No locks available"}}));
}

TEST_F(DataFolderLockProcess, WithoutFileLocksARecordOfARunningCopyOrAnotherMachineRefusesTheStart) {
  const How without_locks{true, std::nullopt};
  QProcess running;
  start(running, without_locks, QStringList{});
  ASSERT_TRUE(running.waitForStarted(30000));
  // Shown, so done with the data folder: the refused start must find it as it stays.
  QElapsedTimer clock;
  clock.start();
  while (whole_logged_count(dir / "log", "window_shown") == 0 && clock.elapsed() < 30000)
    QThread::msleep(10);
  EXPECT_TRUE(starts_with(testing::read_text_file(lock()), std::to_string(running.processId()) + "\n"));
  expect_in_use(without_locks);

  running.kill();
  ASSERT_TRUE(running.waitForFinished(30000));
  ASSERT_TRUE(stands(lock())) << "a killed copy leaves its record";
  expect_a_start_that_works(without_locks);

  testing::write_text_file(lock(), "4242\nOstrand\nstudio-pc\nother-machine\nother-boot\n");
  expect_a_refused_start("Nimbrel Free 已在執行",
                         in_use_text() +
                             "\n\n鎖定檔記載它在另一台電腦上執行：studio-pc\n"
                             "若那台電腦上沒有執行中的 Nimbrel Free，請刪除鎖定檔後再開啟：\n" +
                             path_to_text(lock()),
                         without_locks);
}

// Windowed starts stay: the one that holds the folder runs on, and each refused one
// waits in its box. So every start has taken the lock or been refused by the time
// each has logged one of the two events.
TEST_F(DataFolderLockProcess, StartsReleasedTogetherOnAFreshFolderGiveOneHolder) {
  constexpr size_t STARTS = 8;
  for (const bool without_file_locks : {false, true}) {
    SCOPED_TRACE(without_file_locks ? "without file locks" : "with file locks");
    fs::remove_all(dir / "log");
    std::vector<std::unique_ptr<QProcess>> starts;
    for (size_t i = 0; i < STARTS; ++i) {
      starts.push_back(std::make_unique<QProcess>());
      start(*starts.back(), {without_file_locks, std::nullopt}, QStringList{});
    }
    QElapsedTimer clock;
    clock.start();
    while (whole_logged_count(dir / "log", "portable_data_ready") +
                   whole_logged_count(dir / "log", "portable_data_failed") <
               STARTS &&
           clock.elapsed() < 60000)
      QThread::msleep(20);
    for (const auto &process : starts) { // so that the log holds whole lines only
      process->kill();
      process->waitForFinished(30000);
    }
    const std::vector<Json> refusals = testing::logged_events(dir / "log", "portable_data_failed");
    EXPECT_EQ(testing::logged_events(dir / "log", "portable_data_ready").size(), 1u);
    EXPECT_EQ(refusals.size(), STARTS - 1);
    for (const Json &failure : refusals)
      EXPECT_EQ(failure["payload"]["exception_type"], "DataFolderInUseError");
    fs::remove(lock());
  }
}

} // namespace
} // namespace nimbrel
