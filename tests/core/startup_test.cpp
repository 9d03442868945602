// The whole start, run in this process: each test creates the program's own
// application object, so this program has its own main and no application of its own.
#include "trial_free_app/main/core/startup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/data_folder_lock.h"
#include "trial_free_app/main/core/display_platform.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/process_arguments.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::logged_event_names;
using testing::logged_payload;
using testing::ScopedEnv;
using Names = std::vector<std::string>;

// What a message box showed when it was answered.
struct ShownBox {
  QMessageBox::Icon icon;
  std::string parent_class; // empty without a parent
  QString title, text;
  Qt::TextFormat format;
  bool visible;
  bool application_icon_set;
  // Names logged up to the moment the box was answered, which lets a test prove what had already
  // happened by then.
  Names events_before;
};

class Startup : public ::testing::Test {
protected:
  int run(const std::vector<std::string> &options, const StartupSteps &steps) {
    texts_ = {"/opt/nimbrel/Ostrand"};
    texts_.insert(texts_.end(), options.begin(), options.end());
    pointers_.clear();
    // The pointers reach into texts_, so no string may be added once they are taken: a vector that
    // grows moves its strings. As both vectors are members, the registered argv stays valid after
    // run returns, until the next run rebuilds it.
    for (std::string &text : texts_)
      pointers_.push_back(text.data());
    // argv ends with a null pointer that the count leaves out: one option gives two texts and
    // three pointers.
    pointers_.push_back(nullptr);
    set_process_arguments(static_cast<int>(texts_.size()), pointers_.data());
    MessageBoxAnswerer answerer([this](QMessageBox &box) {
      QWidget *parent = box.parentWidget();
      // The box may be gone after its answer, so its state is copied out here, along with the
      // events logged so far.
      boxes.push_back({box.icon(), parent ? parent->metaObject()->className() : "", box.windowTitle(), box.text(),
                       box.textFormat(), box.isVisible(), !QApplication::windowIcon().isNull(), events()});
      // The quit is left to the event loop, because quitting before a loop runs has no effect. A
      // start that shows a box and then enters its loop therefore ends by itself with status 0.
      QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
      return QMessageBox::Ok;
    });
    return run_main(steps);
  }

  Names events() const { return logged_event_names(folders.log()); }

  // Steps that record what they were asked and build a window that quits the
  // application once the event loop runs.
  StartupSteps recording_steps(bool updated = false) {
    // The steps are filled by position: deploy_backend, pause, make_window. The deployment touches
    // no files and the pause is recorded instead of waited for.
    return {[this, updated] {
              ++deployments;
              return std::make_pair(updated, fs::path("/scripts"));
            },
            [this](std::chrono::milliseconds pause) { pauses.push_back(pause); },
            [] {
              auto window = std::make_unique<MainWindow>();
              QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
              return std::unique_ptr<QWidget>(std::move(window));
            }};
  }

  // The program's own steps, with a window that ends a start which fails to quit.
  static StartupSteps failsafe_steps() {
    StartupSteps steps = default_startup_steps();
    // The capture copies the old function before the member is overwritten, so the new function
    // can still call the original.
    steps.make_window = [make = steps.make_window] {
      auto window = make();
      // The tests using these steps expect status 0 or 2, so a start that never quits fails with
      // 99 after ten seconds instead of hanging.
      QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
      return window;
    };
    return steps;
  }

  // The one critical box of a failed start, without a parent; in screenshot mode nobody
  // would close it, so its title and text go to standard error (`report`) instead.
  void expect_critical_box(bool render_mode, const std::string &report, const std::string &title,
                           const std::string &text) const {
    if (render_mode) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_NE(report.find(title + "\n" + text + "\n"), std::string::npos) << report;
      return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].parent_class, "");
    EXPECT_EQ(boxes[0].title.toStdString(), title);
    EXPECT_EQ(boxes[0].text.toStdString(), text);
  }

  testing::IsolatedFolders folders;
  std::vector<ShownBox> boxes;
  int deployments = 0;
  std::vector<std::chrono::milliseconds> pauses;

private:
  std::vector<std::string> texts_;
  std::vector<char *> pointers_;
};

TEST_F(Startup, ANormalStartLogsItsStepsAndReturnsTheLoopsCode) {
  EXPECT_EQ(run({"--verbose"}, recording_steps()), 0);
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_ready", "backend_deployed", "window_shown",
                             "insert_shortcut_initialized", "application_exit"}));
  EXPECT_EQ(logged_payload(folders.log(), "application_start")["arguments"],
            (Json{"/opt/nimbrel/Ostrand", "--verbose"}));
  EXPECT_EQ(logged_payload(folders.log(), "portable_data_ready"),
            (Json{{"data_dir", path_to_text(folders.data())}, {"legacy_data_migrated", false}}));
  EXPECT_EQ(logged_payload(folders.log(), "window_shown"), (Json{{"size", {520, 720}}}));
  EXPECT_TRUE(fs::is_directory(folders.data() / "preview_cache" / "prepared_audio"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Startup, ADataFolderFailureShowsTheCriticalBoxAndReturnsOne) {
  for (const bool render_mode : {false, true}) {
    SCOPED_TRACE(render_mode);
    const Names options = render_mode ? Names{"--render-ui", (folders.root() / "shot.png").string()} : Names{};
    testing::IsolatedFolders fresh;
    testing::write_text_file(fresh.data() / "card_imports", "");
    boxes.clear();
    deployments = 0;
    int windows = 0;
    StartupSteps steps = recording_steps();
    steps.make_window = [&windows] {
      ++windows;
      return std::make_unique<QWidget>();
    };

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(options, steps), 1);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged_event_names(fresh.log()), (Names{"application_start", "portable_data_failed"}));
    const Json failure = logged_payload(fresh.log(), "portable_data_failed");
    EXPECT_EQ(failure["data_dir"], path_to_text(fresh.data()));
    EXPECT_EQ(failure["exception_type"], "FileSystemError");
    const std::string title = "免費版資料夾建立失敗";
    const std::string text =
        "無法在 EXE 同層建立字卡、音效與快取資料。\n\n請將整個免費版移到具有寫入權限的本機資料夾後再開啟。"
        "\n\n資料位置：" +
        path_to_text(fresh.data()) + "\n\n錯誤：" + failure["exception"].get<std::string>();
    expect_critical_box(render_mode, report, title, text);
    EXPECT_EQ(deployments, 0);
    EXPECT_EQ(windows, 0);
    EXPECT_FALSE(fs::exists(folders.root() / "shot.png"));
  }
}

// The lock another program holds: a second start writes nothing into the data folder.
TEST_F(Startup, ADataFolderThatAnotherRunHoldsEndsTheStartWithItsBoxAndOne) {
  for (const bool render_mode : {false, true}) {
    SCOPED_TRACE(render_mode);
    const Names options = render_mode ? Names{"--render-ui", (folders.root() / "shot.png").string()} : Names{};
    testing::IsolatedFolders fresh;
    testing::write_text_file(fresh.data() / "trial_assets.json", "{\"cards\": []}");
    DataFolderLock held;
    held.take(fresh.data());
    const auto entries_before = testing::folder_entries(fresh.data());
    boxes.clear();
    deployments = 0;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(options, recording_steps()), 1);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged_event_names(fresh.log()), (Names{"application_start", "portable_data_failed"}));
    EXPECT_EQ(logged_payload(fresh.log(), "portable_data_failed")["exception_type"], "DataFolderInUseError");
    const std::string title = "Nimbrel Free 已在執行";
    const std::string text = title + "\n\n資料位置：" + path_to_text(fresh.data());
    expect_critical_box(render_mode, report, title, text);
    EXPECT_EQ(deployments, 0);
    EXPECT_EQ(testing::folder_entries(fresh.data()), entries_before);
    EXPECT_EQ(testing::read_text_file(fresh.data() / "trial_assets.json"), "{\"cards\": []}");
  }
}

// Something planted at the lock's name is not waited on or followed: the start ends
// with a box of its own that names it, before anything is made in the data folder.
TEST_F(Startup, AFifoAtTheLockNameEndsTheStartWithItsOwnBoxAndOne) {
  fs::create_directories(folders.data());
  const fs::path lock = folders.data() / DATA_FOLDER_LOCK_NAME;
  ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);

  EXPECT_EQ(run({}, recording_steps()), 1);
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_failed"}));
  EXPECT_EQ(logged_payload(folders.log(), "portable_data_failed")["exception_type"], "LockNameTakenError");
  expect_critical_box(false, "", "免費版資料夾鎖定失敗",
                      "無法建立資料夾的鎖定檔，這個名稱已被資料夾、連結或其他特殊檔案佔用：\n" + path_to_text(lock) +
                          "\n\n請移除這個項目後再開啟。\n\n資料位置：" + path_to_text(folders.data()));
  EXPECT_EQ(boxes[0].format, Qt::PlainText);
  EXPECT_EQ(testing::folder_entries(folders.data()), (Names{DATA_FOLDER_LOCK_NAME}));
  EXPECT_EQ(deployments, 0);
}

TEST_F(Startup, WithoutADisplayANormalStartEndsBeforeItTouchesAnythingAndScreenshotModeDrawsOffscreen) {
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({}, recording_steps()), NO_DISPLAY_STATUS);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("No display to show the window on"), std::string::npos) << report;
  EXPECT_EQ(events(), (Names{"application_start"}));
  EXPECT_EQ(deployments, 0);
  EXPECT_FALSE(fs::exists(folders.data()));

  EXPECT_EQ(run({"-platform", "offscreen"}, recording_steps()), 0) << "Qt's own option names a platform";
  EXPECT_EQ(run({"--render-ui", (folders.root() / "shot.png").string()}, failsafe_steps()), 0);
  EXPECT_EQ(QImage(QString::fromStdString((folders.root() / "shot.png").string())).size(), QSize(520, 720));
}

TEST_F(Startup, OnLinuxTheScriptsGoIntoResolvesFolderUnderHome) {
  // Without APPDATA the scripts folder has to be derived from HOME, as the path below expects.
  ScopedEnv no_app_data("APPDATA", std::nullopt);
  StartupSteps steps = failsafe_steps();
  steps.pause = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
  // Wraps the failsafe window once more: the zero timer quits as soon as the loop runs, and the
  // ten-second exit stays as the fallback.
  steps.make_window = [make = steps.make_window] {
    auto window = make();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    return window;
  };

  EXPECT_EQ(run({}, steps), 0);
  const fs::path scripts = folders.home() / ".local" / "share" / "DaVinciResolve" / "Fusion" / "Scripts";
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_ready", "backend_deployed", "window_shown",
                             "insert_shortcut_initialized", "application_exit"}));
  EXPECT_EQ(logged_payload(folders.log(), "backend_deployed"),
            (Json{{"updated", true}, {"target", path_to_text(scripts)}}));
  EXPECT_EQ(testing::folder_entries(scripts),
            (Names{"Tessora_FreeBackendLauncher.py", "Tessora_FreeBackendProbe.py",
                   "Tessora_FreeBackendProbe.scriptlib", "resolve_backend_protocol.py"}));
  EXPECT_TRUE(boxes.empty()) << "no warning";
  EXPECT_FALSE(fs::exists(folders.app_data()));
}

TEST_F(Startup, ADeploymentFailureIsShownOverTheWindowOnceItIsShown) {
  // A file where Resolve's folders must go.
  testing::write_text_file(folders.home() / ".local" / "share" / "DaVinciResolve", "");
  StartupSteps steps = failsafe_steps();
  steps.pause = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };

  // Nothing in these steps quits the application before the failsafe does, so status 0 also proves
  // that the warning was shown and answered; without it the result would be 99.
  EXPECT_EQ(run({}, steps), 0);
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_ready", "backend_deploy_failed", "window_shown",
                             "insert_shortcut_initialized", "application_exit"}));
  const Json failure = logged_payload(folders.log(), "backend_deploy_failed");
  EXPECT_EQ(failure["exception_type"], "FileSystemError");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(boxes[0].visible);
  EXPECT_EQ(boxes[0].parent_class, "nimbrel::MainWindow");
  EXPECT_TRUE(boxes[0].application_icon_set);
  EXPECT_EQ(boxes[0].title, "Resolve 連線元件部署失敗");
  EXPECT_EQ(boxes[0].text.toStdString(), failure["exception"].get<std::string>());
  EXPECT_EQ(boxes[0].format, Qt::PlainText);
  const auto &before = boxes[0].events_before;
  // The event must already be in the log when the box is answered, so the warning cannot come
  // ahead of the window.
  EXPECT_NE(std::find(before.begin(), before.end(), "window_shown"), before.end());
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Startup, ADeploymentErrorWithoutAMessageStillWarns) {
  StartupSteps steps = recording_steps();
  steps.deploy_backend = []() -> std::pair<bool, fs::path> { throw std::runtime_error(""); };
  // This window starts no quit timer and has no failsafe, so it is the answer to the box that ends
  // the loop.
  steps.make_window = [] { return std::unique_ptr<QWidget>(std::make_unique<MainWindow>()); };
  EXPECT_EQ(run({}, steps), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Resolve 連線元件部署失敗");
  // The exception's own message is empty, so the start must supply some words itself.
  EXPECT_FALSE(boxes[0].text.isEmpty());
}

TEST_F(Startup, ADeploymentPausesTheStartOnlyWhenItUpdatedFiles) {
  for (const bool updated : {true, false}) {
    testing::IsolatedFolders fresh;
    pauses.clear();
    EXPECT_EQ(run({}, recording_steps(updated)), 0);
    EXPECT_EQ(logged_payload(fresh.log(), "backend_deployed"), (Json{{"updated", updated}, {"target", "/scripts"}}));
    EXPECT_EQ(pauses, updated ? std::vector<std::chrono::milliseconds>{BACKEND_UPDATE_PAUSE}
                              : std::vector<std::chrono::milliseconds>{});
  }
}

TEST_F(Startup, HighDpiScalingIsSwitchedOnOnlyWhenTheVariableIsAbsent) {
  // Presence decides, not the value: an absent variable becomes 1, while 0 and even an empty text
  // are kept.
  const std::pair<std::optional<std::string>, std::string> cases[] = {{std::nullopt, "1"}, {"0", "0"}, {"", ""}};
  for (const auto &[before, after] : cases) {
    ScopedEnv scaling("QT_ENABLE_HIGHDPI_SCALING", before);
    run({}, recording_steps());
    EXPECT_EQ(qgetenv("QT_ENABLE_HIGHDPI_SCALING").toStdString(), after);
  }
}

TEST_F(Startup, AWindowThatCannotBeBuiltEndsTheStartAsAnUnhandledError) {
  StartupSteps steps = recording_steps();
  steps.make_window = []() -> std::unique_ptr<QWidget> { throw RuntimeError("無法建立視窗"); };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({}, steps), UNHANDLED_ERROR_STATUS);
  const std::string report = ::testing::internal::GetCapturedStderr();

  // The throw comes after the deployment, so neither window_shown nor application_exit is logged.
  // One error gives two events with identical payloads, first startup_failed and then
  // unhandled_exception.
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_ready", "backend_deployed", "startup_failed",
                             "unhandled_exception"}));
  const Json failed = logged_payload(folders.log(), "startup_failed");
  EXPECT_EQ(failed, logged_payload(folders.log(), "unhandled_exception"));
  EXPECT_EQ(failed["exception_type"], "RuntimeError");
  EXPECT_EQ(failed["exception"], "無法建立視窗");
  EXPECT_EQ(failed["traceback"], "RuntimeError: 無法建立視窗");
  EXPECT_NE(report.find("RuntimeError: 無法建立視窗"), std::string::npos) << report;
}

TEST_F(Startup, AnErrorInAGuardedCallbackIsLoggedOnceAndTheLoopGoesOn) {
  bool later_ran = false;
  StartupSteps steps = recording_steps();
  steps.make_window = [&later_ran] {
    // Both timers start before the window is returned but fire only when events are processed.
    // guarded_slot has to keep the first one's exception from escaping into Qt's event loop; the
    // second, due at 20 ms, proves that the loop goes on and ends it with status 0.
    QTimer::singleShot(0, qApp, guarded_slot([] { throw InvalidDataError("壞掉的資料"); }));
    QTimer::singleShot(20, qApp, guarded_slot([&later_ran] {
                         later_ran = true;
                         QCoreApplication::quit();
                       }));
    return std::make_unique<MainWindow>();
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({}, steps), 0);
  const std::string report = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(later_ran);
  // The error falls between window_shown and insert_shortcut_initialized, so the rest of the start
  // must still complete after a callback has failed.
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_ready", "backend_deployed", "window_shown",
                             "unhandled_exception", "insert_shortcut_initialized", "application_exit"}));
  EXPECT_EQ(logged_payload(folders.log(), "unhandled_exception")["exception"], "壞掉的資料");
  EXPECT_NE(report.find("InvalidDataError: 壞掉的資料"), std::string::npos) << report;
}

TEST_F(Startup, ScreenshotModeSavesThePictureAtTheFirstTargetAndSkipsTheDeployment) {
  const QString previous = QDir::currentPath();
  // Both targets are relative and resolve against the current folder. That folder is shared by the
  // whole process, so it is put back right after the run.
  QDir::setCurrent(QString::fromStdString(folders.root().string()));
  const int status = run({"--render-ui", "new/sub/first.png", "--render-ui", "second.png"}, failsafe_steps());
  QDir::setCurrent(previous);

  EXPECT_EQ(status, 0);
  const QImage picture(QString::fromStdString((folders.root() / "new" / "sub" / "first.png").string()));
  EXPECT_EQ(picture.size(), QSize(520, 720));
  EXPECT_FALSE(fs::exists(folders.root() / "second.png"));
  EXPECT_EQ(events(), (Names{"application_start", "portable_data_ready", "window_shown", "insert_shortcut_initialized",
                             "application_exit"}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Startup, ScreenshotModeAnswersEveryBoxOnStandardErrorWithoutWaiting) {
  std::vector<QMessageBox::StandardButton> answers;
  StartupSteps steps = failsafe_steps();
  steps.make_window = [&answers, make = steps.make_window] {
    // Yes is passed as the second option, yet the answer expected without a user is No; the plain
    // information box gives Ok. Both are asked before make sets the failsafe timer, so a box that
    // waited for a user would hang the test.
    answers.push_back(show_warning(nullptr, "Question", "Replace it?",
                                   {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Qt::PlainText}));
    answers.push_back(show_information(nullptr, "Note", "Done."));
    return make();
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--render-ui", (folders.root() / "shot.png").string()}, steps), 0);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Question\nReplace it?\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Note\nDone.\n"), std::string::npos) << report;
  EXPECT_EQ(answers, (std::vector<QMessageBox::StandardButton>{QMessageBox::No, QMessageBox::Ok}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(fs::exists(folders.root() / "shot.png"));
}

TEST_F(Startup, ScreenshotModeEndsWithStatusTwoAndAReasonWhenNoPictureCanBeSaved) {
  testing::write_text_file(folders.root() / "taken", "");
  // Three ways to get no picture: an option without a target, a suffix that names no image format,
  // and a target whose parent is a regular file.
  const Names cases[] = {
      {"--render-ui"},
      {"--render-ui", (folders.root() / "shot.xyz").string()},
      {"--render-ui", (folders.root() / "taken" / "shot.png").string()},
  };
  for (const Names &options : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(options, failsafe_steps()), 2) << options.back();
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Cannot save the window picture: "), std::string::npos) << report;
  }
  EXPECT_FALSE(fs::exists(folders.root() / "shot.xyz"));
  // The three runs share one log, so just its last event is checked: a picture that cannot be
  // saved still leads to the ordinary application_exit.
  EXPECT_EQ(logged_event_names(folders.log()).back(), "application_exit");
}

} // namespace
} // namespace nimbrel

int main(int argc, char **argv) {
  // Qt reads this variable when the application object is created, so it must be set before the
  // first test runs. The offscreen platform needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
