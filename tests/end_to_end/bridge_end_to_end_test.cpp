// The bridge client against the real worker: the scripts deployed as the program
// deploys them, started over the simulated Resolve as a process of their own, and
// every command run through the files by TrialTamsel.
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QProcess>

#include "tests/fakes/fake_worker.h"
#include "tests/support/test_env.h"
#include "tests/tamsel/backend_error_text.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/running_mode.h"
#include "trial_free_app/main/store/mark_range.h"
#include "trial_free_app/tamsel/backend_deployment.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::backend_error_of;

// What the program always gives a command.
constexpr double COMMAND_TIMEOUT = 30.0;
// The worker is slowed down in importing the sound into the Media Pool, so that the
// client writes the request again while it is still being run.
constexpr double IMPORT_MEDIA_DELAY = 1.3;

// A silent 48 kHz stereo 16-bit WAV made by ffmpeg.
void write_silent_wav(const fs::path &path, double seconds) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t",
                          QString::number(seconds), "-c:a", "pcm_s16le", QString::fromStdString(path_to_text(path))});
  ASSERT_TRUE(ffmpeg.waitForFinished(30000)) << ffmpeg.errorString().toStdString();
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

// One selected Text+ title with an animated input and one selected sound of 1.5 s
// whose audio marks run past its end; a 24 fps timeline with its playhead at 86448.
Json resolve_fixture() {
  Json fixture = Json::parse(R"({
    "page": "edit",
    "project": {
      "name": "Demo",
      "timeline": {"name": "Main", "fps": "24", "start_frame": 86400, "playhead_frame": 86448,
                   "video_tracks": 1, "audio_tracks": 1},
      "clips": [
        {"name": "片頭字卡", "uid": "u-title", "title": {"text": "Nimbrel", "animated": ["Size"]}, "selected": true},
        {"name": "Boom", "uid": "u-boom", "file_path": "boom.wav", "fps": 25.0, "selected": true,
         "marks": {"video": {"in": 0, "out": 10}, "audio": {"in": 4, "out": 40}}}
      ]
    }
  })");
  fixture["delayed_methods"]["MediaPool.ImportMedia"] = IMPORT_MEDIA_DELAY;
  return fixture;
}

struct RecordedEvent {
  std::string name;
  Json payload;
};

class BridgeEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(client.state_dir, folders.home() / ".local" / "share" / "Tessora");
    const auto [updated, scripts] = install_trial_backend();
    ASSERT_TRUE(updated);
    ASSERT_NO_FATAL_FAILURE(write_silent_wav(sound_path(), 1.5));
    testing::write_text_file(media / "fixture.json", json_pretty(resolve_fixture()));
    worker.emplace(media / "fixture.json", media / "calls.json", scripts);
  }

  Json run(const std::string &command, const Json &params = Json()) {
    return client.execute(command, params, COMMAND_TIMEOUT);
  }

  fs::path sound_path() const { return media / "boom.wav"; }
  std::string carrier_path() const { return path_to_text(resource_folder() / "text_plus_carrier.drb"); }

  testing::IsolatedFolders folders;
  // Only HOME tells both sides where the bridge folder is, as on Linux outside tests.
  testing::ScopedEnv no_local_app_data{"LOCALAPPDATA", std::nullopt};
  testing::ScopedEnv no_temp{"TEMP", std::nullopt};
  testing::TempDir media; // the fixture, its sound and the recorded calls
  std::optional<testing::FakeWorker> worker;
  std::vector<RecordedEvent> events;
  TrialTamsel client{[this](const std::string &name, const Json &payload) { events.push_back({name, payload}); }};
};

// What the sound-effect import keeps of a selected audio item, and what its mark range
// is read from.
TEST_F(BridgeEndToEnd, SelectedAudioPayloadCarriesWhatTheStoreReads) {
  const Json result = run("get_selected_audio");
  EXPECT_EQ(result.value("selected_count", 0), 2);
  EXPECT_EQ(result.at("errors").size(), 1u) << "the title is no audio item";
  ASSERT_EQ(result.at("audio").size(), 1u);
  const Json &audio = result["audio"][0];
  EXPECT_EQ(audio.value("clip_uid", ""), "u-boom");
  EXPECT_EQ(audio.value("name", ""), "Boom");
  EXPECT_EQ(audio.value("file_path", ""), path_to_text(sound_path()));
  EXPECT_TRUE(is_existing_file(path_from_text(audio.value("file_path", ""))));
  EXPECT_EQ(audio.at("mark_in_out"), resolve_fixture()["project"]["clips"][1]["marks"]);
  ASSERT_TRUE(audio.at("fps").is_number_float());
  EXPECT_EQ(audio["fps"].get<double>(), 25.0);
  ASSERT_TRUE(audio.at("properties").is_object());
  EXPECT_EQ(audio["properties"].value("Frames", ""), "37") << "1.5 s at 25 fps";
  // The audio marks 4..40, bounded by the 37 frames of the sound, at the item's own rate.
  EXPECT_EQ(audio_mark_range_from_payload(audio),
            Json::parse(R"({"startFrame": 4, "endFrame": 36, "type": "audio", "fps": 25.0})"));
}

TEST_F(BridgeEndToEnd, ImportsAndInsertsThroughTheDeployedWorker) {
  const Json audio = run("get_selected_audio").at("audio").at(0);

  const fs::path output_dir = folders.data() / "card_imports" / "20250101_120000_0a1b2c3d";
  const Json exported =
      run("export_selected_cards", {{"output_dir", path_to_text(output_dir)}, {"carrier_drb_path", carrier_path()}});
  EXPECT_EQ(exported.value("selected_count", 0), 2);
  EXPECT_EQ(exported.at("errors").size(), 1u) << "the sound is no Text+ title";
  ASSERT_EQ(exported.at("cards").size(), 1u);
  const Json card = exported["cards"][0];
  EXPECT_EQ(card.value("name", ""), "片頭字卡");
  for (const char *key : {"drt_path", "still_path"}) {
    const fs::path file = path_from_text(card.value(key, ""));
    EXPECT_TRUE(is_existing_file(file)) << key;
    EXPECT_EQ(file.parent_path(), output_dir) << key;
  }
  EXPECT_EQ(card.value("style_only", false), true);
  EXPECT_EQ(card.value("animation_stripped", false), true);

  // The insert sends the cards first; the first record frame reported goes with every
  // sound inserted after them.
  const Json title = run("insert_text_plus", {{"drt_path", card["drt_path"]},
                                              {"clip_uid", card["clip_uid"]},
                                              {"carrier_drb_path", carrier_path()},
                                              {"track_index", 2}});
  EXPECT_EQ(title.value("inserted_count", 0), 1);
  const Json record_frame = title.value("record_frame", Json());
  ASSERT_TRUE(record_frame.is_number_integer()) << record_frame;
  EXPECT_EQ(record_frame, 86448) << "placed at the playhead";
  const Json sound =
      run("insert_audio",
          {{"file_path", audio["file_path"]}, {"track_index", 2}, {"volume_db", 0.0}, {"record_frame", record_frame}});
  EXPECT_EQ(sound.value("inserted_count", 0), 1);
  EXPECT_EQ(sound.value("record_frame", Json()), record_frame);

  ASSERT_EQ(events.size(), 4u);
  for (const RecordedEvent &event : events) {
    EXPECT_EQ(event.name, "backend_command_result");
    EXPECT_EQ(event.payload.value("ok", false), true) << event.payload.value("command", "");
  }
  EXPECT_GT(events.back().payload.value("elapsed_seconds", 0.0), RESEND_SPACING)
      << "the client wrote the request again while the worker ran it";

  // Give the worker a few of its polls to see the request written again, then stop it:
  // the calls it recorded are then complete.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(worker->stop(), 0);
  EXPECT_EQ(worker->recorded_calls("MediaPool.ImportMedia").size(), 1u) << "the sound is run once";
  const Json appends = worker->recorded_calls("MediaPool.AppendToTimeline");
  ASSERT_EQ(appends.size(), 3u) << "the export's scratch timeline, the title, the sound";
  const Json &placed_title = appends[1]["args"][0][0];
  EXPECT_EQ(placed_title["mediaPoolItem"]["uid"], "u-title");
  EXPECT_EQ(placed_title["mediaType"], 1);
  EXPECT_EQ(placed_title["trackIndex"], 2);
  const Json &placed_sound = appends[2]["args"][0][0];
  EXPECT_EQ(placed_sound["mediaPoolItem"]["file_path"], path_to_text(sound_path()));
  EXPECT_EQ(placed_sound["mediaType"], 2);
  EXPECT_EQ(placed_sound["trackIndex"], 2);
  EXPECT_EQ(placed_sound["recordFrame"], record_frame);
}

TEST_F(BridgeEndToEnd, FailuresComeBackWithTheWorkersOwnText) {
  const std::string missing = path_to_text(media / "gone.wav");
  EXPECT_EQ(backend_error_of([&] {
              run("insert_audio", {{"file_path", missing}, {"track_index", 1}, {"volume_db", 0.0}});
            }),
            "找不到要插入的音訊檔案：" + missing);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "backend_command_result");
  EXPECT_EQ(events[0].payload.value("ok", true), false);
  EXPECT_EQ(events[1].name, "backend_command_failed_detail");
  EXPECT_EQ(events[1].payload.value("error_code", ""), "file_not_found");

  // A stopped worker leaves a state that says why, and commands fail at once with it.
  EXPECT_EQ(worker->stop(), 0);
  EXPECT_EQ(backend_error_of([&] { run("ping"); }), "Resolve 已關閉或 Nimbrel Free 連線已停止，請重新開啟 Resolve。");
  EXPECT_TRUE(worker->recorded_calls("MediaPool.AppendToTimeline").empty());
}

} // namespace
} // namespace nimbrel
