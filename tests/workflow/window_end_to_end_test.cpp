// The window's asset actions through the real worker: the scripts deployed as the
// program deploys them, run over the simulated Resolve as a process of their own;
// the buttons clicked as the user clicks them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "tests/end_to_end/fake_worker.h"
#include "tests/store/store_test_support.h"
#include "tests/support/test_env.h"
#include "tests/workflow/modal_boxes.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/tamsel/backend_deployment.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// One selected Text+ title and one selected sound of 1.5 s whose audio marks, 4 to
// 40 at 25 fps, run past its end; a 24 fps timeline with its playhead at 86448.
Json resolve_fixture() {
  return Json::parse(R"({
    "page": "edit",
    "project": {
      "name": "Demo",
      "timeline": {"name": "Main", "fps": "24", "start_frame": 86400, "playhead_frame": 86448,
                   "video_tracks": 1, "audio_tracks": 1},
      "clips": [
        {"name": "片頭字卡", "uid": "u-title", "title": {"text": "Nimbrel", "animated": ["Size"]}, "selected": true},
        {"name": "Boom", "uid": "u-boom", "file_path": "boom.wav", "fps": 25.0, "selected": true,
         "marks": {"audio": {"in": 4, "out": 40}}}
      ]
    }
  })");
}

// What ffmpeg's own analysis says of a sound: its mean level in dB and its stream.
struct SoundFacts {
  double mean_db = 0.0;
  QString stream; // "sample_fmt,sample_rate,channels,frames"
};

SoundFacts sound_facts(const fs::path &file) {
  const QString path = QString::fromStdString(path_to_text(file));
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                          "stream=sample_rate,channels,sample_fmt,duration_ts", "-of", "csv=p=0", path});
  probe.waitForFinished(30000);
  QProcess level;
  level.start("ffmpeg", {"-nostdin", "-hide_banner", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
  level.waitForFinished(30000);
  const auto mean = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(level.readAllStandardError());
  return SoundFacts{mean.captured(1).toDouble(), QString(probe.readAllStandardOutput()).trimmed()};
}

TEST(WindowEndToEnd, ImportsBothKindsAndInsertsThemAtThePlayhead) {
  testing::IsolatedFolders folders;
  testing::TempDir media;
  const auto [updated, scripts] = install_trial_backend();
  ASSERT_TRUE(updated);
  testing::make_tone(media / "boom.wav", 1.5, 48000, 2);
  testing::write_text_file(media / "fixture.json", json_pretty(resolve_fixture()));
  testing::FakeWorker worker(media / "fixture.json", media / "calls.json", scripts);

  ensure_portable_data_layout();
  MainWindow window;
  window.show();
  QCoreApplication::processEvents();
  // Each import also sees the other kind's item, which it reports in one box.
  testing::ModalBoxReader boxes;
  QTest::mouseClick(window.add_sfx_button, Qt::LeftButton);
  QTest::mouseClick(window.add_card_button, Qt::LeftButton);
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].title, "部分音效未加入");
  EXPECT_EQ(boxes.seen()[1].title, "部分字卡未加入");
  ASSERT_EQ(window.sfx_list->count(), 1);
  ASSERT_EQ(window.card_list->count(), 1);

  window.card_list->selectAll();
  window.sfx_list->selectAll();
  QTest::mouseClick(window.insert_button, Qt::LeftButton);
  EXPECT_EQ(boxes.seen().size(), 2u) << "everything went in: no box";
  EXPECT_TRUE(window.insert_button->isEnabled());

  const Json saved = read_json_file(local_store_path());
  ASSERT_EQ(saved["cards"].size(), 1u);
  ASSERT_EQ(saved["sfx"].size(), 1u);
  EXPECT_EQ(saved["cards"][0]["name"], "片頭字卡");
  EXPECT_EQ(saved["sfx"][0]["id"], "u-boom");
  EXPECT_EQ(saved["sfx"][0]["volume_db"], -6.0);
  EXPECT_EQ(saved["sfx"][0]["mark_range"],
            Json::parse(R"({"startFrame": 4, "endFrame": 36, "type": "audio", "fps": 25.0})"));

  ASSERT_EQ(worker.stop(), 0);
  const Json appends = worker.recorded_calls("MediaPool.AppendToTimeline");
  ASSERT_EQ(appends.size(), 3u) << "the export's scratch timeline, the title, the sound";
  const Json &title = appends[1]["args"][0][0];
  EXPECT_EQ(title["mediaPoolItem"]["uid"], "u-title");
  EXPECT_EQ(title["trackIndex"], 2);
  const Json &sound = appends[2]["args"][0][0];
  EXPECT_EQ(sound["mediaType"], 2);
  EXPECT_EQ(sound["trackIndex"], 2);
  EXPECT_EQ(sound["recordFrame"], 86448) << "the title's frame, the playhead";

  // The sound placed is the prepared copy: the marked 33 frames at 25 fps, 6 dB down.
  const fs::path placed = path_from_text(sound["mediaPoolItem"].value("file_path", ""));
  EXPECT_EQ(placed.parent_path(), prepared_audio_cache_dir());
  const SoundFacts source = sound_facts(media / "boom.wav");
  const SoundFacts prepared = sound_facts(placed);
  EXPECT_EQ(prepared.stream, "s16,48000,2,63360");
  EXPECT_NEAR(prepared.mean_db - source.mean_db, -6.0, 0.2);
}

} // namespace
} // namespace nimbrel
