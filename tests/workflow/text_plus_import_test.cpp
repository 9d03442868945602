// Importing the Text+ items selected in the Media Pool as title-card records.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/workflow/fake_backend.h"
#include "tests/workflow/modal_boxes.h"
#include "tests/workflow/workflow_fixture.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/workflow/text_plus_import.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::FakeBackend;
using testing::ModalBoxReader;

// Runs the Text+ import against a FakeBackend whose scripted exporter writes real files into the
// folder named in the request. The import picks that folder itself, so such a reply has to be
// computed from the request's params and cannot be fixed in advance. Tests then follow the cards
// from the reply into the saved store, the boxes, the add button and the event log. They cover
// partial success, empty results, a backend that has not started and replies of the wrong shape.
class TextPlusImport : public testing::WorkflowFixture {
protected:
  void SetUp() override { seed(default_store()); }

  void run_import() { import_selected_text_plus(workspace(), &add_button, carrier); }

  QString button_state() const { return testing::button_state(add_button); }
};

// An exporter that writes the files of each card into the folder it is given; a card
// named "no still" gets its DRT file only.
FakeBackend::Reply exporter(Json cards, Json extra) {
  // Captured by value, because the reply runs later on the backend's thread, when the arguments
  // are gone.
  return [cards, extra](const Json &params) {
    const fs::path folder = path_from_text(params.value("output_dir", ""));
    Json exported = Json::array();
    // Each card is a copy, so adding paths leaves the captured list unchanged.
    for (Json card : cards) {
      // Anything that is not an object is passed on as it is, which lets a test send a broken
      // entry such as 7.
      if (card.is_object()) {
        const std::string name = card.value("name", "");
        const fs::path drt = folder / (name + ".drt");
        const fs::path still = folder / (name + ".png");
        testing::write_text_file(drt, "drt");
        if (name != "no still")
          testing::write_text_file(still, "png");
        card["drt_path"] = path_to_text(drt);
        // The still is named even when it was not written, so only a look at the disk can rule the
        // card out. The extra "." gives the import a path to normalise.
        card["still_path"] = path_to_text(folder / "." / (name + ".png"));
      }
      exported.push_back(card);
    }
    Json fields{{"cards", exported}};
    fields.update(extra);
    return fields;
  };
}

TEST_F(TextPlusImport, ExportedCardsWithBothFilesBecomeRecords) {
  FakeBackend resolve;
  const Json card = {{"name", "A"},          {"clip_uid", "u-a"}, {"style_only", true}, {"animation_stripped", true},
                     {"clip_type", "Text+"}, {"extra", {1, 2}}};
  Json second = card;
  second["name"] = "no still";
  Json third = card;
  third["name"] = "B";
  third["id"] = "from-resolve";
  // Four entries give two records: "no still" lacks its picture and 7 is no card. The selected
  // count is sent as the text "3" to check that it is converted.
  resolve.reply("export_selected_cards",
                exporter({card, second, 7, third}, {{"errors", {"片尾：匯出失敗"}}, {"selected_count", "3"}}));
  ModalBoxReader boxes([this] { return button_state(); });
  run_import();

  ASSERT_EQ(resolve.sent().size(), 1u);
  const Json params = resolve.sent()[0].params;
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params.begin().key(), "output_dir");
  const fs::path output_dir = path_from_text(params.value("output_dir", ""));
  EXPECT_EQ(output_dir.parent_path(), card_import_dir());
  EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}_[0-9a-f]{8}$")
                  .match(QString::fromStdString(output_dir.filename().string()))
                  .hasMatch())
      << output_dir;
  EXPECT_EQ(params.value("carrier_drb_path", ""), path_to_text(carrier));

  const Json saved = store_file();
  ASSERT_EQ(saved["cards"].size(), 2u);
  EXPECT_EQ(saved["cards"], store["cards"]);
  std::vector<std::string> keys;
  for (const auto &item : saved["cards"][0].items())
    keys.push_back(item.key());
  // This card came without an id, so the id is appended after the payload's keys, followed by
  // preview_path.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "clip_uid", "style_only", "animation_stripped", "clip_type",
                                            "extra", "drt_path", "still_path", "id", "preview_path"}));
  const Json &b = saved["cards"][1];
  EXPECT_EQ(b.begin().value(), "B");
  EXPECT_EQ(std::next(b.begin(), 6).key(), "id") << "a payload's id keeps its place";
  // Card B arrived with the id "from-resolve", which does not fit this pattern, so the check also
  // shows that a payload's own id is replaced.
  for (const Json &record : saved["cards"])
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(record["id"])).hasMatch());
  EXPECT_NE(saved["cards"][0]["id"], saved["cards"][1]["id"]);
  EXPECT_EQ(saved["cards"][0]["preview_path"], path_to_text(output_dir / "A.png")) << "in normal form";
  EXPECT_EQ(rebuilds, 1);

  // The run succeeded for two cards, but the error the backend reported still brings up a box.
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "部分字卡未加入");
  EXPECT_EQ(boxes.seen()[0].label, "已加入 2 個 Text+，另有部分項目失敗：\n\n片尾：匯出失敗");
  EXPECT_EQ(boxes.seen()[0].format, Qt::PlainText);
  EXPECT_EQ(boxes.seen()[0].note, "disabled 加入中...");
  EXPECT_EQ(button_state(), "enabled 加入");
  // Comparing the text also checks the key order and that the count is the number 3, not the text
  // it was sent as.
  EXPECT_EQ(json_compact(testing::logged_payload(folders.log(), "text_plus_import_finished")),
            json_compact(Json{{"imported_count", 2},
                              {"selected_count", 3},
                              {"errors", {"片尾：匯出失敗"}},
                              {"store_path", path_to_text(local_store_path())}}));
}

TEST_F(TextPlusImport, NothingExportedSavesNothing) {
  const std::string before = store_file_text();
  struct Case {
    Json result;
    QString label;
    Json errors;
  };
  // The first reply has no fields at all and gets the standard hint. In the second a null cards
  // counts as no cards, blank errors are dropped, the spaces around the third error stay, 5
  // becomes "5", and 2.9 is cut to 2.
  const std::vector<Case> cases = {
      {Json::object(), "請先在 Media Pool 選取單純 Text+。", Json::array()},
      {{{"cards", nullptr}, {"errors", {"", "   ", " 只是樣式 ", 5}}, {"selected_count", 2.9}},
       " 只是樣式 \n5",
       {" 只是樣式 ", "5"}},
  };
  for (const Case &c : cases) {
    // A new backend for each case, so each run meets its own reply.
    FakeBackend resolve;
    resolve.reply("export_selected_cards", c.result);
    ModalBoxReader boxes;
    run_import();
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.seen()[0].title, "加入字卡失敗");
    // Errors from the backend take the place of the standard hint and are joined by line breaks.
    EXPECT_EQ(boxes.seen()[0].label, c.label);
  }
  EXPECT_EQ(store_file_text(), before);
  EXPECT_EQ(rebuilds, 0);
  const auto finished = events("text_plus_import_finished");
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0]["payload"]["imported_count"], 0);
  EXPECT_EQ(finished[0]["payload"]["selected_count"], 0);
  EXPECT_EQ(finished[0]["payload"]["errors"], Json::array());
  EXPECT_EQ(finished[1]["payload"]["selected_count"], 2);
  EXPECT_EQ(finished[1]["payload"]["errors"], cases[1].errors);
}

TEST_F(TextPlusImport, FailuresAreLoggedAndShownWithTheirOwnText) {
  // No state file: the Resolve side has never started.
  ModalBoxReader boxes([this] { return button_state(); });
  // The backend is created only after this run, because its constructor writes the ready state
  // that this run must not find.
  run_import();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "加入字卡失敗");
  EXPECT_EQ(boxes.seen()[0].label, "Resolve 免費版內部連線尚未啟動。");
  EXPECT_EQ(boxes.seen()[0].note, "disabled 加入中...");
  EXPECT_EQ(button_state(), "enabled 加入");
  const Json failed = testing::logged_payload(folders.log(), "text_plus_import_failed");
  std::vector<std::string> keys;
  for (const auto &item : failed.items())
    keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"exception_type", "exception", "traceback"}));
  EXPECT_EQ(failed["exception_type"], "TrialBackendError");
  EXPECT_EQ(failed["exception"], "Resolve 免費版內部連線尚未啟動。");
  EXPECT_TRUE(events("text_plus_import_finished").empty());

  // A count that does not convert fails after the cards were saved.
  FakeBackend resolve;
  resolve.reply("export_selected_cards", exporter({{{"name", "A"}, {"style_only", true}, {"animation_stripped", true}}},
                                                  {{"selected_count", "two"}}));
  run_import();
  // The same reader serves both runs, so the second box is at index 1.
  ASSERT_EQ(boxes.seen().size(), 2u);
  // "3" converts in the test above but "two" does not; the message shows the value as JSON, with
  // its quotes.
  EXPECT_EQ(boxes.seen()[1].label, "Resolve 回傳的 selected_count 不是整數：\"two\"");
  EXPECT_EQ(store_file()["cards"].size(), 1u);
  EXPECT_EQ(events("text_plus_import_failed").back()["payload"]["exception_type"], "InvalidDataError");
  EXPECT_TRUE(events("text_plus_import_finished").empty());
}

TEST_F(TextPlusImport, CardsListThatIsNoListFailsTheRun) {
  FakeBackend resolve;
  // An object where the list belongs is an error, unlike a null, which counts as no cards.
  resolve.reply("export_selected_cards", Json{{"cards", {{"drt_path", "x"}}}});
  ModalBoxReader boxes;
  run_import();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].label, R"(Resolve 回傳的 cards 不是清單：{"drt_path":"x"})");
  // The reply is rejected before any card is added, so memory still holds the empty list.
  EXPECT_EQ(store["cards"], Json::array());
}

} // namespace
} // namespace nimbrel
