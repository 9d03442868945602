// Inserting the selected title cards and sound effects: the commands in their order
// and form, the shared record frame, the counts, the gates and the one result box.
#include <gtest/gtest.h>

#include <QListWidget>

#include "tests/workflow/fake_backend.h"
#include "tests/workflow/modal_boxes.h"
#include "tests/workflow/workflow_fixture.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/asset_selection.h"
#include "trial_free_app/main/workflow/timeline_insert.h"
#include "trial_free_app/tamsel/resolve_protocol.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::FakeBackend;
using testing::ModalBoxReader;

// The tests call insert_into_timeline directly, without the real main window. Each one queues its
// replies in a FakeBackend before the call, then judges the run by the commands sent, the boxes
// seen and the event log.
class TimelineInsert : public testing::WorkflowFixture {
protected:
  // Two cards and two effects, stored effects first, so that the cards go first
  // only because they are cards.
  void seed_library() {
    Json seeded = default_store();
    seeded["sfx"] = {testing::plain_sfx_record("s1", "Boom", media_file("boom.wav")),
                     testing::plain_sfx_record("s2", "Pop", media_file("pop.wav"))};
    seeded["cards"] = {testing::card_record("c1", "Opening", media.path()),
                       testing::card_record("c2", "Closing", media.path())};
    // seed saves the records and loads them again, so a test that edits `store` afterwards changes
    // only the copy in memory, not the file.
    seed(seeded);
  }

  void insert(const std::set<std::string> &card_ids, const std::set<std::string> &sfx_ids) {
    // The id sets decide only which records go, not their order: selected_assets walks the stored
    // list, so insert({"c2", "c1"}, ...) still sends c1 first.
    insert_into_timeline(workspace(), insert_controls(), selected_assets(store, "cards", card_ids),
                         selected_assets(store, "sfx", sfx_ids));
  }

  // What the insert button looked like while a box was open.
  QString button_state() const { return testing::button_state(insert_button); }

  // Gives null when no finish event or more than one was logged, so a run that logs twice does not
  // pass for one that logs once.
  Json finished() const {
    const auto records = events("timeline_insert_finished");
    return records.size() == 1 ? records[0]["payload"] : Json();
  }
};

TEST_F(TimelineInsert, CardsGoFirstWithTheirParametersInOrder) {
  seed_library();
  // The two tracks differ from each other and from the fixture's 2, so that swapped or default
  // track numbers would show in the commands.
  video_track.setValue(3);
  audio_track.setValue(4);
  FakeBackend resolve;
  // 86448 is the frame that the first effect must carry. The second card's 90000 is there to show
  // that a later report does not replace the first one.
  resolve.reply("insert_text_plus", Json{{"inserted_count", 1}, {"record_frame", 86448}});
  resolve.reply("insert_text_plus", Json{{"inserted_count", 1}, {"record_frame", 90000}});
  resolve.reply("insert_audio", Json{{"inserted_count", 1}, {"record_frame", 1}});
  resolve.reply("insert_audio", Json{{"inserted_count", 1}});
  ModalBoxReader boxes;
  insert({"c2", "c1"}, {"s2", "s1"});

  const auto sent = resolve.sent();
  ASSERT_EQ(sent.size(), 4u);
  const std::string carrier_text = path_to_text(carrier);
  const Json c1 = store["cards"][0];
  EXPECT_EQ(sent[0].command, "insert_text_plus");
  EXPECT_EQ(json_compact(sent[0].params), json_compact(Json{{"drt_path", c1["drt_path"]},
                                                            {"clip_uid", "uid-c1"},
                                                            {"carrier_drb_path", carrier_text},
                                                            {"track_index", 3}}));
  EXPECT_EQ(sent[1].params.value("clip_uid", ""), "uid-c2");
  EXPECT_EQ(sent[2].command, "insert_audio");
  EXPECT_EQ(json_compact(sent[2].params), json_compact(Json{{"file_path", path_to_text(media / "boom.wav")},
                                                            {"track_index", 4},
                                                            {"volume_db", 0.0},
                                                            {"record_frame", 86448}}));
  // Json equality takes 0 and 0.0 as equal; the text shows that the volume goes out as a
  // floating-point number.
  EXPECT_EQ(json_compact(sent[2].params["volume_db"]), "0.0");
  EXPECT_EQ(sent[3].params.value("file_path", ""), path_to_text(media / "pop.wav"));

  EXPECT_TRUE(boxes.seen().empty());
  // Compared as text, so the order of the keys counts too, and errors has to be an empty list
  // rather than be missing.
  EXPECT_EQ(json_compact(finished()), R"({"requested_card_count":2,"inserted_card_count":2,"requested_sfx_count":2,)"
                                      R"("inserted_sfx_count":2,"video_track":3,"audio_track":4,"errors":[]})");
  EXPECT_TRUE(insert_button.isEnabled());
  EXPECT_EQ(insert_button.text(), "插入");
  // Memory is compared with a fresh load of the file, so a change made to just one of them would
  // show.
  EXPECT_EQ(store, load_local_store()) << "the store is not touched";
}

// One row of the frame table. The test reads record_frame with a null default, so a null in
// sent_frames stands for a command that has no such key.
struct FrameCase {
  const char *name;
  // When false no card is selected, and card_frames is empty so that no card reply waits unused.
  bool with_cards;
  std::vector<Json> card_frames; // record_frame of each card result (null: none)
  Json first_sfx_frame;          // what the first effect's result reports
  std::vector<Json> sent_frames; // record_frame of each insert_audio (null: not sent)
  // GoogleTest finds this function through the argument's type and prints the case's name instead
  // of its raw bytes.
  friend void PrintTo(const FrameCase &c, std::ostream *out) { *out << c.name; }
};

class SharedRecordFrame : public TimelineInsert, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SharedRecordFrame, FirstReportedFrameGoesWithLaterEffects) {
  const FrameCase &c = GetParam();
  seed_library();
  FakeBackend resolve;
  // A null frame leaves record_frame out of the reply altogether, instead of sending the key with
  // a null value.
  for (const Json &frame : c.card_frames)
    resolve.reply("insert_text_plus",
                  frame.is_null() ? Json{{"inserted_count", 1}} : Json{{"inserted_count", 1}, {"record_frame", frame}});
  resolve.reply("insert_audio", Json{{"inserted_count", 1}, {"record_frame", c.first_sfx_frame}});
  // This 7 comes back after the last effect has been sent, so it appears in no row's sent_frames.
  resolve.reply("insert_audio", Json{{"inserted_count", 1}, {"record_frame", 7}});
  insert(c.with_cards ? std::set<std::string>{"c1", "c2"} : std::set<std::string>{}, {"s1", "s2"});

  std::vector<Json> frames;
  for (const auto &command : resolve.sent()) {
    // Title commands must not carry a frame: it is learnt from their replies and handed on only to
    // the effects.
    if (command.command == "insert_text_plus")
      EXPECT_FALSE(command.params.contains("record_frame"));
    else
      frames.push_back(command.params.value("record_frame", Json()));
  }
  EXPECT_EQ(frames, c.sent_frames);
}

// Frame 0 is a real frame, so in the first row it is kept and 120 does not replace it. A card that
// reports none is passed over: the next one gives 120, or "96", which is turned into the number
// 96. The effects' own 5 is ignored in these rows. With effects alone the first goes without a
// frame, and its reply supplies the second: 50, or 50.9 cut down to 50.
INSTANTIATE_TEST_SUITE_P(Table, SharedRecordFrame,
                         ::testing::Values(FrameCase{"FirstCardAtZero", true, {0, 120}, 5, {0, 0}},
                                           FrameCase{"SecondCardGivesIt", true, {nullptr, 120}, 5, {120, 120}},
                                           FrameCase{"TextFrameAfterNone", true, {nullptr, "96"}, 5, {96, 96}},
                                           FrameCase{"OnlyEffects", false, {}, 50, {nullptr, 50}},
                                           FrameCase{"OnlyEffectsFractionalFrame", false, {}, 50.9, {nullptr, 50}}),
                         [](const auto &info) { return std::string(info.param.name); });

// One row of the count table. `error` leaves out the item's name; the test puts "Opening：" in
// front of it for both the logged payload and the box.
struct CountCase {
  const char *name;
  Json fields;       // the card's result besides ok
  int64_t counted;   // inserted_card_count
  std::string error; // the item's failure text, "" for none
  friend void PrintTo(const CountCase &c, std::ostream *out) { *out << c.name; }
};

class CountReading : public TimelineInsert, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountReading, ResultCountsConvertOrFailTheItem) {
  const CountCase &c = GetParam();
  seed_library();
  FakeBackend resolve;
  resolve.reply("insert_text_plus", c.fields);
  // The effect gets a good reply in every row, which shows that a card whose count or frame cannot
  // be read does not stop the items after it.
  resolve.reply("insert_audio", Json{{"inserted_count", 1}});
  ModalBoxReader boxes;
  insert({"c1"}, {"s1"});

  const Json payload = finished();
  EXPECT_EQ(payload["inserted_card_count"], c.counted);
  EXPECT_EQ(payload["inserted_sfx_count"], 1);
  if (c.error.empty()) {
    EXPECT_EQ(payload["errors"], Json::array());
    // No box even in the rows that count 0 cards, since the effect was counted; in
    // NothingCountedWarnsInEnglishCaptions both totals are zero and a box does open.
    EXPECT_TRUE(boxes.seen().empty());
  } else {
    EXPECT_EQ(payload["errors"], Json::array({"Opening：" + c.error}));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].label.toStdString(), "Opening：" + c.error);
  }
}

// A missing count, null, false and "" all read as 0. The number 2.9 loses its fraction and gives
// 2, and " 3 " gives 3 despite its spaces. Text has to hold a whole number, so "2.5" fails
// although 2.9 passes. The frame is stricter about empty text: "" is 0 as a count but an error as
// a record_frame.
INSTANTIATE_TEST_SUITE_P(
    Table, CountReading,
    ::testing::Values(
        CountCase{"Missing", Json::object(), 0, ""}, CountCase{"Null", {{"inserted_count", nullptr}}, 0, ""},
        CountCase{"False", {{"inserted_count", false}}, 0, ""}, CountCase{"EmptyText", {{"inserted_count", ""}}, 0, ""},
        CountCase{"Fraction", {{"inserted_count", 2.9}}, 2, ""},
        CountCase{"WholeText", {{"inserted_count", " 3 "}}, 3, ""},
        CountCase{"Word", {{"inserted_count", "abc"}}, 0, "Resolve 回傳的 inserted_count 不是整數：\"abc\""},
        CountCase{"FractionText", {{"inserted_count", "2.5"}}, 0, "Resolve 回傳的 inserted_count 不是整數：\"2.5\""},
        CountCase{"List", {{"inserted_count", {1}}}, 0, "Resolve 回傳的 inserted_count 不是整數：[1]"},
        // The count is taken before the frame fails.
        CountCase{"EmptyTextFrame",
                  {{"inserted_count", 1}, {"record_frame", ""}},
                  1,
                  "Resolve 回傳的 record_frame 不是整數：\"\""},
        CountCase{"ObjectFrame",
                  {{"inserted_count", 1}, {"record_frame", Json::object()}},
                  1,
                  "Resolve 回傳的 record_frame 不是整數：{}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TimelineInsert, GatesStopBeforeAnyCommand) {
  seed_library();
  const Json effect = store["sfx"][0];
  FakeBackend resolve;
  // What the callback returns is kept as the box's note, so the button is read while the box is
  // still open and not after the run.
  ModalBoxReader boxes([this] { return button_state(); });

  // An id that matches no record leaves both lists empty, so this run ends at the same gate as no
  // selection at all.
  insert({"nobody"}, {});
  // No file was ever written here. insert_controls() is built anew for each insert, so both runs
  // below get this path.
  carrier = media / "missing.drb";
  insert({"c1"}, {});
  // The effect needs no carrier, yet it is not sent either: the gate stops the whole run, not only
  // its cards.
  insert({"c1"}, {"s1"});

  ASSERT_EQ(boxes.seen().size(), 3u);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes.seen()[0].title, "插入素材");
  EXPECT_EQ(boxes.seen()[0].label, "請先選取要插入的字卡或音效。");
  for (int i : {1, 2}) {
    EXPECT_EQ(boxes.seen()[i].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.seen()[i].title, "插入字卡失敗");
    EXPECT_EQ(boxes.seen()[i].label, "免費版 EXE 缺少 Text+ carrier。");
    EXPECT_EQ(boxes.seen()[i].note, "enabled 插入") << "the button is not touched";
  }
  EXPECT_FALSE(fs::exists(bridge_state_dir() / "free_backend_probe_command.json"));
  EXPECT_TRUE(resolve.sent().empty());
  // A run stopped at a gate logs no finish event, which also lets finished() find exactly one
  // after the last insert below.
  EXPECT_TRUE(events("timeline_insert_finished").empty());

  // Without cards the carrier plays no part.
  resolve.reply("insert_audio", Json{{"inserted_count", 1}});
  insert({}, {"s1"});
  EXPECT_EQ(resolve.sent_commands(), std::vector<std::string>{"insert_audio"});
  EXPECT_EQ(finished()["inserted_sfx_count"], 1);
}

TEST_F(TimelineInsert, FailedItemsGiveOneBoxWhileTheButtonStaysBusy) {
  seed_library();
  // With the name gone, the failure line has to fall back to 未命名字卡.
  store["cards"][0].erase("name");
  // Both path fields are changed, so that neither of them leads to an existing source.
  store["sfx"][1]["original_file_path"] = path_to_text(media / "gone.wav");
  store["sfx"][1]["file_path"] = path_to_text(media / "gone.wav");
  FakeBackend resolve;
  // Three replies serve four items, because the second effect fails before a command is sent for
  // it.
  resolve.reply("insert_text_plus", Json{{"ok", false}, {"error", "時間線未開啟。"}});
  resolve.reply("insert_text_plus", Json{{"inserted_count", 1}, {"record_frame", 10}});
  resolve.reply("insert_audio", Json{{"inserted_count", 1}});
  ModalBoxReader boxes([this] { return button_state(); });
  insert({"c1", "c2"}, {"s1", "s2"});

  EXPECT_EQ(resolve.sent_commands(), (std::vector<std::string>{"insert_text_plus", "insert_text_plus", "insert_audio"}))
      << "no early stop; the effect without a source sends nothing";
  ASSERT_EQ(boxes.seen().size(), 1u);
  const auto &box = boxes.seen()[0];
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  // The title speaks of title cards although an effect failed as well; the lines below it name
  // each failed item.
  EXPECT_EQ(box.title, "部分字卡插入失敗");
  const std::string second_line = "Pop：找不到準備插入的音效：";
  EXPECT_EQ(box.label.section('\n', 0, 0), "未命名字卡：時間線未開啟。");
  EXPECT_TRUE(box.label.section('\n', 1, 1).startsWith(QString::fromStdString(second_line))) << box.label.toStdString();
  // One line break for two failures: no empty line at the end, and no line for the items that went
  // in.
  EXPECT_EQ(box.label.count('\n'), 1);
  // Plain text keeps markup characters in an item's name or error from being rendered as rich
  // text.
  EXPECT_EQ(box.format, Qt::PlainText);
  // The box has to open before the button is restored. The note was taken inside the box, while
  // the next line reads the button after insert returned.
  EXPECT_EQ(box.note, "disabled 插入中...");
  EXPECT_EQ(button_state(), "enabled 插入");

  const Json payload = finished();
  EXPECT_EQ(payload["inserted_card_count"], 1);
  EXPECT_EQ(payload["inserted_sfx_count"], 1);
  ASSERT_EQ(payload["errors"].size(), 2u);
  EXPECT_EQ(payload["errors"][0], "未命名字卡：時間線未開啟。");
}

TEST_F(TimelineInsert, NothingCountedWarnsInEnglishCaptions) {
  seed_library();
  language = "en";
  // No window is there to translate the fixture's button, so its caption is set by hand; after the
  // run it has to read Insert again.
  insert_button.setText("Insert");
  // No reply is queued. Both commands then come back without a failure and without a count, as the
  // zeros and the empty errors below show.
  FakeBackend resolve;
  ModalBoxReader boxes([this] { return button_state(); });
  insert({"c1"}, {"s1"});

  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "插入字卡失敗") << "boxes are translated by the window on show";
  EXPECT_EQ(boxes.seen()[0].label, "Resolve 沒有回傳已插入的 Text+。");
  EXPECT_EQ(boxes.seen()[0].note, "disabled Inserting...");
  EXPECT_EQ(button_state(), "enabled Insert");
  EXPECT_EQ(json_compact(finished()), R"({"requested_card_count":1,"inserted_card_count":0,"requested_sfx_count":1,)"
                                      R"("inserted_sfx_count":0,"video_track":2,"audio_track":2,"errors":[]})");
}

TEST_F(TimelineInsert, ButtonComesBackWhenTheRunFailsOutsideAnItem) {
  seed_library();
  FakeBackend resolve;
  // A type of its own, so that no other exception can satisfy EXPECT_THROW.
  struct BoxFailed {};
  // The refused card makes the result box open once the items are done. Throwing from its answer
  // leaves the run at a point that no single item's error handling covers, and the button must
  // still be restored on the way out.
  MessageBoxAnswerer failing([](QMessageBox &) -> QMessageBox::StandardButton { throw BoxFailed(); });
  resolve.reply("insert_text_plus", Json{{"ok", false}});
  EXPECT_THROW(insert({"c1"}, {}), BoxFailed);
  EXPECT_EQ(button_state(), "enabled 插入");
}

TEST(AssetSelection, TakesCopiesOfEveryMatchingRecordInStoreOrder) {
  // Two records share the id "a" and both are taken, which gives 1, 2, 4 with "b" between them.
  // The third record has no id and the last has the number 0; both read as the empty text, which
  // gives 3 and 5.
  const Json store = Json::parse(R"({"cards": [{"id": "a", "n": 1}, {"id": "b", "n": 2}, {"n": 3},
                                               {"id": "a", "n": 4}, {"id": 0, "n": 5}]})");
  const auto numbers = [&](const std::set<std::string> &ids) {
    std::vector<int> taken;
    for (const Json &record : selected_assets(store, "cards", ids))
      taken.push_back(record["n"].get<int>());
    return taken;
  };
  EXPECT_EQ(numbers({"b", "a"}), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(numbers({""}), (std::vector<int>{3, 5})) << "absent and empty ids are the empty text";
  EXPECT_TRUE(numbers({"zzz"}).empty());
  // This store has no "sfx" key at all; the result is an empty list, not an error.
  EXPECT_TRUE(selected_assets(store, "sfx", {"a"}).empty());

  QListWidget list;
  // In the default single selection mode, selecting the second item would drop the first.
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  for (const char *id : {"a", "b", ""}) {
    auto *item = new QListWidgetItem(&list);
    // The last item gets no data, so selected_ids has to turn a missing id into the empty text.
    if (*id)
      item->setData(Qt::UserRole, QString(id));
  }
  list.item(2)->setSelected(true);
  list.item(0)->setSelected(true);
  EXPECT_EQ(selected_ids(list), (std::set<std::string>{"", "a"}));
}

} // namespace
} // namespace nimbrel
