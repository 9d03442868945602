// Importing the audio items selected in the Media Pool as sound-effect records.
#include <gtest/gtest.h>

#include "tests/workflow/fake_backend.h"
#include "tests/workflow/modal_boxes.h"
#include "tests/workflow/workflow_fixture.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/asset_uuid.h"
#include "trial_free_app/main/workflow/sfx_import.h"
#include "trial_free_app/main/workflow/sfx_volume.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::FakeBackend;
using testing::ModalBoxReader;

// Runs the import of selected sounds against a FakeBackend and checks the saved store, the managed
// copies, the boxes and the logged result. Tests build payloads as the backend would send them,
// pass them through run_import and then read the file or the store in memory. Runs within one test
// share that store, so a second import meets the records of the first. Later tests feed input that
// fails part or all of a run and check what is kept.
Json marks(int in, int out) { return Json{{"audio", {{"in", in}, {"out", out}}}}; }

class SfxImport : public testing::WorkflowFixture {
protected:
  void SetUp() override { seed(default_store()); }

  // One run answered with `audio` and `extra`; gives the boxes it showed.
  std::vector<testing::SeenBox> run_import(const Json &audio, const Json &extra = Json::object()) {
    // A new backend for each run starts with an empty list of sent commands, so the checks below
    // cover this run alone.
    FakeBackend resolve;
    Json fields{{"audio", audio}, {"selected_count", audio.size()}};
    // Merged last, so a test can add errors or override the fields set above.
    fields.update(extra);
    resolve.reply("get_selected_audio", fields);
    // The note records the add button while a box is open, the moment at which it should still be
    // disabled.
    ModalBoxReader boxes([this] { return testing::button_state(add_button); });
    import_selected_sfx(workspace(), &add_button);
    EXPECT_EQ(resolve.sent_commands(), std::vector<std::string>{"get_selected_audio"});
    EXPECT_EQ(resolve.sent()[0].params, Json::object());
    return boxes.seen();
  }

  // Payload of the latest finished run, or null when none has finished; after several runs the
  // earlier ones are not seen here.
  Json finished() const {
    const auto records = events("sfx_import_finished");
    return records.empty() ? Json() : records.back()["payload"];
  }

  Json payload(const fs::path &file, const std::string &clip_uid = "") {
    Json item{{"file_path", path_to_text(file)}, {"name", file.stem().string()}};
    // An empty uid leaves the key out altogether, which is a different payload from one that sends
    // an empty text.
    if (!clip_uid.empty())
      item["clip_uid"] = clip_uid;
    return item;
  }
};

std::vector<std::string> keys_of(const Json &object) {
  std::vector<std::string> keys;
  for (const auto &item : object.items())
    keys.push_back(item.key());
  return keys;
}

TEST_F(SfxImport, NewRecordTakesItsKeysInOrderAndAManagedCopy) {
  // The upper-case extension here and the "." in the payload's path are there to be normalised:
  // original_file_path loses the dot and the managed copy ends in .wav.
  const fs::path boom = media_file("Boom.WAV", "RIFF-boom");
  Json item{{"clip_uid", "u-boom"},
            {"name", "Boom"},
            {"file_path", path_to_text(media / "." / "Boom.WAV")},
            {"fps", 25},
            {"mark_in_out", marks(4, 40)},
            {"volume_db", 5}};
  const auto boxes = run_import(Json::array({item}));
  EXPECT_TRUE(boxes.empty());

  const Json saved = store_file();
  ASSERT_EQ(saved["sfx"].size(), 1u);
  const Json &record = saved["sfx"][0];
  // The id and volume come first, then the payload's keys in the order sent, then the derived
  // ones. The payload sends volume_db last, yet it stays second, and file_path keeps its place
  // although its value becomes the managed path.
  EXPECT_EQ(keys_of(record), (std::vector<std::string>{"id", "volume_db", "clip_uid", "name", "file_path", "fps",
                                                       "mark_in_out", "asset_kind", "mark_range", "mark_fps",
                                                       "original_file_path", "managed_file_path"}));
  EXPECT_EQ(record["id"], "u-boom");
  EXPECT_EQ(json_compact(record["volume_db"]), "-6.0") << "a payload's volume never wins";
  EXPECT_EQ(record["asset_kind"], "sfx");
  // Marks 4 and 40 become the start and end frame, and the payload's whole number 25 becomes 25.0.
  EXPECT_EQ(record["mark_range"], Json::parse(R"({"startFrame": 4, "endFrame": 40, "type": "audio", "fps": 25.0})"));
  EXPECT_EQ(json_compact(record["mark_fps"]), "25.0");
  EXPECT_EQ(record["original_file_path"], path_to_text(boom));
  const fs::path managed = path_from_text(record.value("managed_file_path", ""));
  EXPECT_EQ(managed.parent_path(), audio_source_dir());
  EXPECT_EQ(managed.extension(), ".wav");
  EXPECT_EQ(testing::read_text_file(managed), "RIFF-boom");
  EXPECT_EQ(record["file_path"], record["managed_file_path"]);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(json_compact(finished()), R"({"selected_count":1,"added_count":1,"updated_count":0,"errors":[]})");
}

TEST_F(SfxImport, ReimportKeepsTheEditedVolumeAndRenewsTheMarks) {
  const fs::path boom = media_file("boom.wav");
  const fs::path other = media_file("other.wav");
  // The other sound goes first so that u-boom sits at index 1; a reimport that moved it to the
  // front would be noticed.
  run_import(Json::array({payload(other, "u-other"), payload(boom, "u-boom")}));
  update_sfx_volume(store, "u-boom", -12.0);

  // This payload brings a volume of 5 that must lose to the edited -12.0, new marks that must win,
  // and a key the record lacks, which is appended.
  Json again = payload(boom, "u-boom");
  again["mark_in_out"] = marks(10, 20);
  again["volume_db"] = 5;
  again["note"] = "new key";
  run_import(Json::array({again}));

  const Json saved = store_file();
  ASSERT_EQ(saved["sfx"].size(), 2u);
  const Json &record = saved["sfx"][1];
  EXPECT_EQ(record["id"], "u-boom") << "its place in the list is kept";
  EXPECT_EQ(record["volume_db"], -12.0);
  EXPECT_EQ(record["mark_range"]["startFrame"], 10);
  EXPECT_EQ(record["mark_range"]["endFrame"], 20);
  // Neither payload for this clip names a frame rate, and the record then gets 24.0.
  EXPECT_EQ(record["mark_fps"], 24.0);
  EXPECT_EQ(keys_of(record).back(), "note");
  EXPECT_EQ(finished()["added_count"], 0);
  EXPECT_EQ(finished()["updated_count"], 1);
}

TEST_F(SfxImport, OneFileReachedThreeWaysGetsOneId) {
  const fs::path file = media_file("sub/shot.wav");
  fs::create_symlink(file, media / "link.wav");
  // The second spelling can be reduced to the first as text, but the link leads to the file only
  // when it is followed.
  const std::vector<std::string> spellings = {path_to_text(file), path_to_text(media / "sub" / ".." / "sub//shot.wav"),
                                              path_to_text(media / "link.wav")};
  // The empty clip_uid forces the id to come from the path.
  for (const std::string &spelling : spellings)
    run_import(Json::array({Json{{"file_path", spelling}, {"clip_uid", ""}}}));

  ASSERT_EQ(store["sfx"].size(), 1u);
  // The id is derived from the canonical path, so all three runs meet in one record, while
  // original_file_path keeps the spelling of the last run.
  EXPECT_EQ(store["sfx"][0]["id"], url_uuid5_hex(path_to_text(fs::canonical(file))));
  EXPECT_EQ(store["sfx"][0]["original_file_path"], path_to_text(media / "link.wav"));
  EXPECT_EQ(finished()["updated_count"], 1);
}

TEST_F(SfxImport, SameClipTwiceInOneRunIsOneRecord) {
  Json first = payload(media_file("a.wav"), "u-1");
  first["only_first"] = true;
  Json second = payload(media_file("b.wav"), "u-1");
  // The second payload finds the record the first has just made and updates it, so the run counts
  // one added and one updated.
  run_import(Json::array({first, second}));
  ASSERT_EQ(store["sfx"].size(), 1u);
  EXPECT_EQ(store["sfx"][0]["name"], "b");
  EXPECT_EQ(store["sfx"][0]["only_first"], true) << "keys the payload lacks keep their values";
  EXPECT_EQ(finished()["added_count"], 1);
  EXPECT_EQ(finished()["updated_count"], 1);
}

TEST_F(SfxImport, MissingFilesAreErrorsNotFailures) {
  const std::string before = store_file_text();
  const fs::path gone = media / "gone.wav";
  // A NUL ends the name for the file system: "x\0y" must not import the file "x".
  const std::string cut = path_to_text(media_file("x")) + std::string("\0y", 2);
  // Five possible errors give four: the blank one from the backend is dropped, its other one comes
  // first, and the three payloads follow in order. The payload without a path is reported as ".".
  auto boxes = run_import(Json::array({Json{{"file_path", path_to_text(media / "." / "gone.wav")}},
                                       Json{{"name", "no path"}}, Json{{"file_path", cut}}}),
                          Json{{"errors", {"  ", "片頭：不是音訊"}}});
  const std::vector<std::string> errors = {"片頭：不是音訊", "找不到音效檔案：" + path_to_text(gone),
                                           "找不到音效檔案：.", "找不到音效檔案：" + cut};
  EXPECT_EQ(finished()["errors"].size(), errors.size());
  EXPECT_EQ(finished()["errors"][1], errors[1]);
  EXPECT_EQ(finished()["errors"][2], errors[2]);
  EXPECT_EQ(finished()["errors"][3], errors[3]);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "部分音效未加入") << "payloads came, so not the failure title";
  EXPECT_TRUE(boxes[0].label.startsWith("片頭：不是音訊\n找不到音效檔案："));
  EXPECT_EQ(boxes[0].format, Qt::PlainText);
  EXPECT_EQ(store_file_text(), before) << "nothing added, nothing saved";
  EXPECT_EQ(rebuilds, 0);

  // Nothing selected at all.
  boxes = run_import(Json::array());
  // With no payloads and no errors the box falls back to the hint to select something, under the
  // failure title.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "加入音效失敗");
  EXPECT_EQ(boxes[0].label, "請先在 Media Pool 選取音效素材。");
  EXPECT_EQ(boxes[0].note, "disabled 加入中...");
  // The button has its own text back once the run is over, though the note shows it changed while
  // the box was open.
  EXPECT_EQ(add_button.text(), "加入");
  EXPECT_EQ(json_compact(finished()), R"({"selected_count":0,"added_count":0,"updated_count":0,"errors":[]})");
  EXPECT_EQ(store_file_text(), before);
}

TEST_F(SfxImport, BadFrameRateFailsTheRunWithoutAStubRecord) {
  run_import(Json::array({payload(media_file("kept.wav"), "u-kept")}));
  const Json saved_before = store_file();
  ASSERT_EQ(saved_before["sfx"].size(), 1u);

  Json refreshed = payload(media_file("kept.wav"), "u-kept");
  refreshed["fps"] = "fast";
  Json added = payload(media_file("new.wav"), "u-new");
  // The braces make a one-element list, so this rate is neither a number nor text.
  added["fps"] = {24};
  // The first pass breaks the update of a stored record, the second the making of a new one; both
  // must leave the list without a half-written entry.
  for (const Json &bad : std::vector<Json>{refreshed, added}) {
    // The good payload goes first, so it is already applied in memory when the bad one ends the
    // run.
    const auto boxes = run_import(Json::array({payload(media_file("first.wav"), "u-first"), bad}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "加入音效失敗");
    EXPECT_TRUE(boxes[0].label.startsWith("音效的每秒影格數不是數字：")) << boxes[0].label.toStdString();
  }
  EXPECT_EQ(store_file(), saved_before) << "a failed run saves nothing";
  // The two are u-kept and u-first: the second pass only updates u-first, and u-new never appears.
  ASSERT_EQ(store["sfx"].size(), 2u) << "the first payload stays applied in memory, the bad one not at all";
  EXPECT_EQ(store["sfx"][0], saved_before["sfx"][0]);
  EXPECT_EQ(store["sfx"][1]["id"], "u-first");
  const auto failed = events("sfx_import_failed");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0]["payload"]["exception_type"], "InvalidDataError");
  // The one finished event belongs to the opening run that stored u-kept.
  EXPECT_EQ(events("sfx_import_finished").size(), 1u);
}

TEST_F(SfxImport, StoredVolumeThatIsNoNumberFailsTheRun) {
  run_import(Json::array({payload(media_file("a.wav"), "u-a")}));
  // Changed in memory only, which is where the import looks up the stored volume; the run fails
  // and does not replace the null.
  store["sfx"][0]["volume_db"] = nullptr;
  const auto boxes = run_import(Json::array({payload(media_file("a.wav"), "u-a")}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].label, "音效音量不是數字：null");
  EXPECT_EQ(store["sfx"][0]["volume_db"], nullptr);
}

TEST_F(SfxImport, DataFolderWhoseNameIsNotUtf8FailsWithoutPoisoningTheStore) {
  // The byte 0xff never occurs in UTF-8, so a managed path below this folder cannot be written as
  // JSON text.
  testing::ScopedEnv data("TESSORA_TRIAL_DATA_DIR", path_to_text(folders.root() / "data\xff"));
  // The data folder has changed, so the layout and the seeded store are made again in the new
  // place.
  ensure_portable_data_layout();
  seed(default_store());
  const auto boxes = run_import(Json::array({payload(media_file("a.wav"), "u-a")}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "加入音效失敗");
  EXPECT_EQ(events("sfx_import_failed").back()["payload"]["exception_type"], "InvalidDataError");
  EXPECT_EQ(store["sfx"], Json::array()) << "the record the store file cannot hold stays out";
  // An unrelated change is saved to show that the failed run left nothing in the store that would
  // break writing it.
  store["insert_video_track"] = 3;
  EXPECT_NO_THROW(save_local_store(store)) << "later saves still work";
}

} // namespace
} // namespace nimbrel
