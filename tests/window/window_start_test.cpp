// The program's start with the real window: a seeded store, and a store that
// cannot be read. Each test creates the program's own application object, so this
// program has its own main.
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/process_arguments.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/window/store_load_report.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Runs the program's real start inside a test and compares the outcome with the event log and the
// store file. Each test first puts a store file in place, then calls run(), which swaps the
// deployment step and wraps the window step. The wrapper leaves row counts in the fixture just
// before it ends the event loop, so the test can check them after the window is gone.
class WindowStart : public ::testing::Test {
protected:
  // Runs the start with a deployment that does nothing and a window that ends the
  // loop once it has been shown and painted.
  int run() {
    set_process_arguments(1, arguments_);
    StartupSteps steps = default_startup_steps();
    steps.deploy_backend = [] { return std::make_pair(false, fs::path("/scripts")); };
    // The capture copies the default step before the assignment replaces it; calling
    // steps.make_window from inside the lambda would call the lambda itself.
    steps.make_window = [this, make = steps.make_window] {
      std::unique_ptr<QWidget> window = make();
      // The zero timer waits for the event loop, so the counting runs after this step has handed
      // the window over. The window is also the timer's context object: if it is destroyed first,
      // the callback is dropped and the raw pointer is not used.
      QTimer::singleShot(0, window.get(), [this, window = window.get()] {
        auto *main_window = static_cast<MainWindow *>(window);
        card_items = main_window->card_list->count();
        sfx_items = main_window->sfx_list->count();
        iconless_cards = 0;
        for (int row = 0; row < card_items; ++row)
          iconless_cards += main_window->card_list->item(row)->icon().isNull();
        QCoreApplication::quit();
      });
      return window;
    };
    return run_main(steps);
  }

  Names events() const { return testing::logged_event_names(folders.log()); }

  testing::IsolatedFolders folders;
  // -1 is a count no list can give, so a start that never reaches the timer cannot pass for one
  // with empty grids.
  int card_items = -1, sfx_items = -1, iconless_cards = -1;

private:
  // Writable arrays because argv is char **; "Ostrand" and its terminator fill the 8 bytes
  // exactly. As members they stay valid across both runs of a test.
  char program_[8] = "Ostrand";
  char *arguments_[2] = {program_, nullptr};
};

TEST_F(WindowStart, ASeededStoreFillsBothGridsAndCompletesTheEffectsOnce) {
  testing::TempDir media;
  // Comes before the pictures are saved, because QImage::save does not create missing folders.
  ensure_portable_data_layout();
  Json store = default_store();
  for (int index = 0; index < 12; ++index) {
    const fs::path still = card_import_dir() / ("card_" + std::to_string(index) + ".png");
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(20, 20, 20));
    image.setPixelColor(80, 45, Qt::white);
    ASSERT_TRUE(image.save(path_to_qstring(still)));
    store["cards"].push_back({{"id", "c" + std::to_string(index)},
                              {"name", "字卡 " + std::to_string(index)},
                              {"preview_path", path_to_text(still)},
                              {"style_only", true},
                              {"animation_stripped", true}});
    const fs::path sound = media / ("sfx_" + std::to_string(index) + ".wav");
    // The second argument grows from 0.2 for index 0 to 0.75 for index 11, so no two sounds are
    // made alike.
    testing::make_tone(sound, 0.2 + 0.05 * index, 48000, 2);
    // The record has no waveform_preview_path or managed_file_path; the checks after the run
    // expect the start to have added both.
    store["sfx"].push_back({{"id", "s" + std::to_string(index)},
                            {"name", "音效 " + std::to_string(index)},
                            {"file_path", path_to_text(sound)},
                            {"volume_db", -6.0}});
  }
  save_local_store(store);

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(card_items, 12);
  EXPECT_EQ(sfx_items, 12);
  EXPECT_EQ(iconless_cards, 0);
  const Names logged = events();
  // Compares just the last three names, so earlier start events may change without breaking the
  // test.
  EXPECT_EQ(Names(logged.end() - 3, logged.end()),
            (Names{"window_shown", "insert_shortcut_initialized", "application_exit"}));
  const Json saved = parse_json_text(testing::read_text_file(local_store_path()));
  for (const Json &effect : saved["sfx"]) {
    EXPECT_TRUE(is_existing_file(path_from_text(effect["waveform_preview_path"].get<std::string>()))) << effect;
    EXPECT_EQ(path_from_text(effect["managed_file_path"].get<std::string>()).parent_path(), audio_source_dir());
  }

  // The next start finds nothing to complete and writes nothing.
  const std::string before = testing::read_text_file(local_store_path());
  // Same folders and store as the first run, now with the effects already completed.
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(testing::read_text_file(local_store_path()), before);
}

TEST_F(WindowStart, AStoreThatCannotBeReadIsShownBeforeTheStartFails) {
  ensure_portable_data_layout();
  // An opened but unclosed object is not valid JSON, so loading fails at the parse.
  testing::write_text_file(local_store_path(), "{");
  struct Shown {
    QMessageBox::Icon icon;
    bool has_parent;
    QString title;
    Names events_before;
  };
  std::vector<Shown> shown;
  MessageBoxAnswerer answerer([&](QMessageBox &box) {
    // Copies the values while the box is open, since the box does not outlive its answer. Reading
    // the log here records which events came before the box.
    shown.push_back({box.icon(), box.parentWidget() != nullptr, box.windowTitle(), events()});
    return QMessageBox::Ok;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run(), UNHANDLED_ERROR_STATUS);
  ::testing::internal::GetCapturedStderr();

  // Stops the test on a wrong count, because the lines below index the first entry.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(shown[0].has_parent);
  EXPECT_EQ(shown[0].title, STORE_LOAD_FAILED_TITLE);
  // At the time of the box the failed load is the newest event; startup_failed follows once the
  // box has been answered.
  EXPECT_EQ(shown[0].events_before.back(), "store_load_failed");
  const Names logged = events();
  EXPECT_EQ(Names(logged.end() - 3, logged.end()),
            (Names{"store_load_failed", "startup_failed", "unhandled_exception"}));
  EXPECT_EQ(testing::logged_payload(folders.log(), "startup_failed")["exception"], STORE_LOAD_ERROR_TEXT);
  // The unreadable file is left as it was, not replaced by a default store.
  EXPECT_EQ(testing::read_text_file(local_store_path()), "{");
}

} // namespace
} // namespace nimbrel

int main(int argc, char **argv) {
  // Qt reads this variable when the application object is built, so it must be set before a test
  // calls run().
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
