// Filling both grids from the store, and completing sound-effect records on the way.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/test_pictures.h"
#include "tests/window/window_test_support.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// Puts records straight into the window's store, calls _load_baseline_assets and compares the
// records, the saved file and the list items. A rebuild copies audio into the managed folder,
// draws waveforms and fills in paths, and the tests count how often that replaces the store file.
// Items exist right after a rebuild, but sound-effect cards appear once the window is shown and
// laid out, so tests that read cards call show_sized first. The long-grid tests reuse the same
// fixture with 150 rows to follow cards as they are created, reused and dropped while scrolling.
class GridRebuild : public ::testing::Test {
protected:
  GridRebuild() {
    testing::make_tone(media / "hit.wav", 0.3, 48000, 2);
    testing::make_tone(media / "swoosh.wav", 0.4, 44100, 1);
  }

  // A sound effect as an import leaves it, before the rebuild completes it.
  Json imported_sfx(const std::string &id, const fs::path &file) const {
    // Leaves out the managed path, the original path and the waveform path, which are the fields a
    // rebuild is expected to add.
    return {{"id", id}, {"name", id}, {"file_path", path_to_text(file)}, {"asset_kind", "sfx"}, {"volume_db", -6.0}};
  }

  // One save of the store replaces its file once.
  void expect_saves(const std::function<void()> &action, int saves) {
    // Created before the action and read right after it, so earlier saves of the same test are not
    // counted.
    testing::ReplacementCounter counter(fixture.store_path());
    if (!counter.available())
      GTEST_SKIP() << "file replacements cannot be watched here";
    action();
    EXPECT_EQ(counter.count(), saves);
  }

  testing::WindowFixtureFolders fixture;
  // A folder apart from the fixture's data folders, so audio in it counts as unmanaged and gets
  // copied.
  testing::TempDir media;
};

// Shows the window at its usual size with its cells sized, as after a start.
void show_sized(MainWindow &window) {
  window.resize(520, 720);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Sizes the cells directly instead of relying on the deferred call. The event processing that
  // follows lets the list lay out its items and create the cards.
  window._refresh_grid_metrics();
  QApplication::processEvents();
}

// Null for a row that has no card at the moment. Tests use this to ask whether a card exists, so
// check it before dereferencing.
SfxCardWidget *card_of(const MainWindow &window, int row) {
  return qobject_cast<SfxCardWidget *>(window.sfx_list->itemWidget(window.sfx_list->item(row)));
}

// The record id is stored under Qt::UserRole. A record without an id gives an empty string, not a
// missing entry, so positions still match rows.
std::vector<QString> item_ids(const QListWidget &list) {
  std::vector<QString> ids;
  for (int row = 0; row < list.count(); ++row)
    ids.push_back(list.item(row)->data(Qt::UserRole).toString());
  return ids;
}

TEST_F(GridRebuild, EffectsOutsideTheManagedFolderGetTheirCopyWithOneSaveForAll) {
  MainWindow window;
  window.store["sfx"] = Json::array({imported_sfx("a", media / "hit.wav"), imported_sfx("b", media / "swoosh.wav")});
  // Both records need a copy and a waveform, yet the file is replaced once: saving happens after
  // the whole list, not per record.
  expect_saves([&] { window._load_baseline_assets(); }, 1);

  const Json saved = fixture.read_store();
  for (size_t index = 0; index < 2; ++index) {
    const Json &record = saved["sfx"][index];
    const fs::path original = media / (index == 0 ? "hit.wav" : "swoosh.wav");
    const fs::path copy = path_from_text(record["managed_file_path"].get<std::string>());
    EXPECT_EQ(copy.parent_path(), audio_source_dir());
    EXPECT_TRUE(is_existing_file(copy));
    // After completion file_path points to the managed copy as well, and the place the audio came
    // from survives in original_file_path alone.
    EXPECT_EQ(record["file_path"], record["managed_file_path"]);
    EXPECT_EQ(record["original_file_path"], path_to_text(original));
    EXPECT_TRUE(is_existing_file(path_from_text(record["waveform_preview_path"].get<std::string>())));
    EXPECT_EQ(QImage(QString::fromStdString(record["waveform_preview_path"])).size(), QSize(320, 96));
  }
  // What is in memory and what was written are the same, so nothing was changed after the save.
  EXPECT_EQ(window.store, saved);
  EXPECT_EQ(item_ids(*window.sfx_list), (std::vector<QString>{"a", "b"}));
  // Checked before the window is shown: items get this size from the rebuild, without waiting for
  // the layout.
  EXPECT_EQ(window.sfx_list->item(0)->sizeHint(), QSize(84, 96));
  show_sized(window);
  EXPECT_NE(card_of(window, 1), nullptr);

  // Complete records: the next rebuild writes nothing.
  expect_saves([&] { window._load_baseline_assets(); }, 0);
  // Still 2 and not 4: a rebuild replaces the items instead of appending to them.
  EXPECT_EQ(window.sfx_list->count(), 2);
}

TEST_F(GridRebuild, FillingInTheOriginalPathAloneIsNotSaved) {
  // Obtained before the rebuild. The last line of this test shows that the rebuild arrives at the
  // same path for the same source.
  const fs::path copy = *local_audio_source_path(media / "hit.wav");
  MainWindow window;
  window.store["sfx"] = Json::array({imported_sfx("a", media / "hit.wav")});
  window._load_baseline_assets();
  // A reference into the store, used just for the erase. The next rebuild may replace the record,
  // so the checks after it index the store anew.
  Json &record = window.store["sfx"][0];
  record.erase("original_file_path");
  expect_saves([&] { window._load_baseline_assets(); }, 0);
  // The original location is no longer known, so the field is filled from the managed copy, not
  // from hit.wav. It can be derived again on any start, so it does not justify a save.
  EXPECT_EQ(window.store["sfx"][0]["original_file_path"], path_to_text(copy));
  EXPECT_EQ(window.store["sfx"][0]["managed_file_path"], path_to_text(copy));
}

TEST_F(GridRebuild, MarksComeFromTheMediaPoolDataAndRecordsWithoutAudioKeepTheirPaths) {
  MainWindow window;
  Json marked = imported_sfx("m", media / "hit.wav");
  marked["fps"] = 24.0;
  // In and out marks as the media pool delivers them. Together with fps they are turned into the
  // record's mark_range, which is absent before the rebuild.
  marked["mark_in_out"] = {{"audio", {{"in", 2}, {"out", 5}}}};
  // This file does not exist, so there is nothing to copy or draw. The record has to come through
  // without invented paths, and its null mark_range stays null.
  Json missing = imported_sfx("gone", media / "gone.wav");
  missing["mark_range"] = nullptr;
  window.store["sfx"] = Json::array({marked, missing});
  window._load_baseline_assets();
  EXPECT_TRUE(window.store["sfx"][0]["mark_range"].is_object()) << window.store["sfx"][0];
  const Json &kept = window.store["sfx"][1];
  EXPECT_EQ(kept["file_path"], path_to_text(media / "gone.wav"));
  EXPECT_FALSE(kept.contains("managed_file_path"));
  EXPECT_TRUE(kept["mark_range"].is_null());
  EXPECT_FALSE(kept.contains("waveform_preview_path"));
  // The record without audio still gets its item, so the user can see and remove it.
  EXPECT_EQ(window.sfx_list->count(), 2);
}

TEST_F(GridRebuild, AWaveformThatCannotBeMadeIsTriedAgainAtTheNextRebuild) {
  MainWindow window;
  window.store["sfx"] = Json::array({imported_sfx("a", media / "hit.wav")});
  window._load_baseline_assets();
  const fs::path picture = path_from_text(window.store["sfx"][0]["waveform_preview_path"].get<std::string>());
  // The record still names the picture, but the file is gone, as after a cache was emptied.
  fs::remove(picture);
  {
    testing::NoFfmpeg no_ffmpeg;
    expect_saves([&] { window._load_baseline_assets(); }, 0);
    // The failed attempt keeps the old path in the record. Nothing has changed then, which is why
    // no save is expected, and the next rebuild can try the same path again.
    EXPECT_EQ(window.store["sfx"][0]["waveform_preview_path"], path_to_text(picture));
  }
  // The guard has gone out of scope, so the waveform can be made again.
  window._load_baseline_assets();
  EXPECT_TRUE(is_existing_file(picture));
}

TEST_F(GridRebuild, CardsShowTheirNamesIdsAndLoadablePreviews) {
  QImage still(64, 36, QImage::Format_RGB32);
  still.fill(Qt::darkCyan);
  const fs::path picture = media / "still.png";
  ASSERT_TRUE(still.save(path_to_qstring(picture)));
  MainWindow window;
  window.store["cards"] = Json::array({
      {{"id", "c1"}, {"name", "開場字卡"}, {"preview_path", path_to_text(picture)}},
      {{"id", "c2"}, {"name", ""}, {"preview_path", path_to_text(media / "nothing.png")}},
      {{"name", "無編號"}},
  });
  // Set to English to show that the names, including the placeholder for the empty one, are not
  // translated by the rebuild.
  window.ui_language = "en";
  window._load_baseline_assets();
  QListWidget &list = *window.card_list;
  ASSERT_EQ(list.count(), 3);
  // The third record has no id and still takes its place, with an empty one.
  EXPECT_EQ(item_ids(list), (std::vector<QString>{"c1", "c2", ""}));
  EXPECT_EQ(list.item(0)->text(), "開場字卡");
  EXPECT_EQ(list.item(1)->text(), "未命名字卡");
  EXPECT_FALSE(list.item(0)->icon().isNull());
  // A preview path without a file leaves the icon empty instead of failing.
  EXPECT_TRUE(list.item(1)->icon().isNull());
  EXPECT_EQ(list.item(2)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignTop));
}

TEST_F(GridRebuild, ACardStillOutsideTheDataFolderIsShownWithOneThumbnailInsideItAndNothingBesideIt) {
  const fs::path picture = media / "still.png";
  ASSERT_TRUE(testing::title_still(Qt::darkCyan).save(path_to_qstring(picture)));
  // The listing before the window exists. Comparing it at the end shows that no thumbnail was
  // written beside the user's picture.
  const std::vector<std::string> entries = testing::folder_entries(media.path());
  MainWindow window;
  window.store["cards"] = Json::array({{{"id", "c1"}, {"name", "開場字卡"}, {"preview_path", path_to_text(picture)}}});
  window._load_baseline_assets();
  std::vector<QSize> icon_sizes;
  // Two window widths lead to two cell sizes, which might tempt a cache to keep one file per size.
  for (int width : {900, 420}) {
    window.resize(width, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window._refresh_grid_metrics();
    QApplication::processEvents();
    // Painting is what asks for the picture at the current size; grab() does it at once instead of
    // waiting for a paint event.
    window.card_list->viewport()->grab(); // paints the cell
    icon_sizes.push_back(window.card_list->iconSize());
  }
  // Without this check the single thumbnail below would prove little, as both rounds might have
  // used the same size.
  EXPECT_NE(icon_sizes[0], icon_sizes[1]) << "two cell sizes shown";
  EXPECT_EQ(testing::folder_entries(media.path()), entries);
  EXPECT_EQ(testing::folder_entries(fixture.folders.data() / "preview_cache" / "thumbnails").size(), 1u);
}

TEST_F(GridRebuild, AVolumeThatIsNoNumberShowsTheDefaultInsteadOfStoppingTheRebuild) {
  MainWindow window;
  Json text_volume = imported_sfx("t", media / "hit.wav");
  // Replaces the -6.0 set by imported_sfx, so the -6.0 shown at the end must come from the
  // fallback.
  text_volume["volume_db"] = "loud";
  Json null_volume = imported_sfx("n", media / "hit.wav");
  null_volume["volume_db"] = nullptr;
  Json fine = imported_sfx("f", media / "hit.wav");
  fine["volume_db"] = 3.5;
  window.store["sfx"] = Json::array({text_volume, null_volume, fine});
  window._load_baseline_assets();
  show_sized(window);
  std::vector<double> shown;
  for (int row = 0; row < window.sfx_list->count(); ++row)
    shown.push_back(card_of(window, row)->volume->value());
  // The first two boxes show the default and the third its own 3.5, so a bad value does not affect
  // its neighbours.
  EXPECT_EQ(shown, (std::vector<double>{-6.0, -6.0, 3.5}));
}

TEST_F(GridRebuild, RecordsWithValuesOfOtherKindsAreShownWithoutStoppingTheRebuild) {
  MainWindow window;
  // JSON lets any field hold any type. Here an id is a number or an object, and a name is a number
  // or an array.
  window.store["cards"] = Json::array({{{"id", 7}, {"name", 0}}, {{"id", {{"deep", {1, 2}}}}, {"name", {"x"}}}});
  window.store["sfx"] = Json::array({
      {{"id", 12}, {"file_path", 123}, {"managed_file_path", true}, {"mark_range", "x"}, {"waveform_preview_path", 5}},
      {{"id", nullptr}, {"file_path", {{"a", 1}}}, {"original_file_path", Json::array()}, {"volume_db", {1}}},
      {{"file_path", std::string(5000, 'a')}, {"name", std::string(300, 'n')}},
  });
  EXPECT_NO_THROW(window._load_baseline_assets());
  // Ids that are not text are shown as compact JSON: 7 becomes "7" and the object keeps its
  // braces.
  EXPECT_EQ(item_ids(*window.card_list), (std::vector<QString>{"7", R"({"deep":[1,2]})"}));
  // A name of 0 counts as no name and gets the placeholder, whereas the array in the next line is
  // shown as its JSON text.
  EXPECT_EQ(window.card_list->item(0)->text(), "未命名字卡");
  EXPECT_EQ(window.card_list->item(1)->text(), R"(["x"])");
  // Both a null id and a missing one end up as empty text.
  EXPECT_EQ(item_ids(*window.sfx_list), (std::vector<QString>{"12", "", ""}));
  // Unusable values are tolerated but not corrected: the store keeps what was loaded.
  EXPECT_EQ(window.store["sfx"][0]["file_path"], 123);
  EXPECT_EQ(window.store["sfx"][0]["mark_range"], "x");
}

// Counts the restyling a card receives (each set_selected re-polishes it).
struct RestyleCounter : QObject {
  int count = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    // The comparison adds 1 for a palette change and 0 for other events.
    count += event->type() == QEvent::PaletteChange;
    // Never consumes the event, so the card is styled as usual while being counted.
    return false;
  }
};

TEST_F(GridRebuild, TheSelectionIsConnectedOnceAndEverySelectionChangeRestylesEveryCard) {
  MainWindow window;
  Json effects = Json::array();
  for (const char *id : {"1", "2", "3", "4", "5"})
    effects.push_back(imported_sfx(id, media / "hit.wav"));
  window.store["sfx"] = effects;
  // If each rebuild connected the selection signal again, one change would restyle the cards three
  // times after this loop.
  for (int rebuild = 0; rebuild < 3; ++rebuild)
    window._load_baseline_assets();
  show_sized(window);

  // One selection change restyles the cards exactly as one direct call does.
  RestyleCounter restyled;
  // The filter sits on row 0 while row 4 is selected below, so a count there also proves that
  // cards other than the changed one are restyled.
  window.sfx_list->itemWidget(window.sfx_list->item(0))->installEventFilter(&restyled);
  window._sync_sfx_selection_style();
  // One call can cause several palette changes, so the number is measured here and not assumed to
  // be 1.
  const int per_call = restyled.count;
  // With a count of 0 the comparison below would hold even if nothing was restyled.
  ASSERT_GT(per_call, 0);
  restyled.count = 0;
  window.sfx_list->item(4)->setSelected(true);
  EXPECT_EQ(restyled.count, per_call);
  window.sfx_list->clearSelection();

  // Reads the property from the card widgets, not the items' selection state, so it shows what the
  // styling actually received.
  auto selected_cards = [&] {
    std::vector<bool> states;
    for (int row = 0; row < window.sfx_list->count(); ++row)
      states.push_back(window.sfx_list->itemWidget(window.sfx_list->item(row))->property("selected").toBool());
    return states;
  };
  window.sfx_list->item(1)->setSelected(true);
  window.sfx_list->item(3)->setSelected(true);
  EXPECT_EQ(selected_cards(), (std::vector<bool>{false, true, false, true, false}));
  window.sfx_list->clearSelection();
  EXPECT_EQ(selected_cards(), (std::vector<bool>(5, false)));
}

// A library far longer than the window: cards exist for the rows near the screen
// (and the first and last rows) only, and a row scrolled into view gets a card like
// any other: one that another row had before, filled anew.
class LongGrid : public GridRebuild {
protected:
  static constexpr int EFFECTS = 150;
  // Row 148 of 0 to 149. The last row keeps its card wherever the list is scrolled, so it could
  // not show creation on demand.
  static constexpr int FAR = EFFECTS - 2; // far below the screen, and not the last row

  void fill(MainWindow &window) {
    Json effects = Json::array();
    for (int index = 0; index < EFFECTS; ++index)
      effects.push_back(imported_sfx("fx" + std::to_string(index), media / "hit.wav"));
    // Differs from the -6.0 of the other rows, so a reused card that kept its old value would be
    // noticed.
    effects[FAR]["volume_db"] = 2.5;
    window.store["sfx"] = effects;
    window._load_baseline_assets();
    show_sized(window);
  }

  static void scroll_to(MainWindow &window, int row) {
    // Scrolling alone is not enough for the tests: the events processed next let cards be created
    // for the new rows and dropped for the old ones.
    window.sfx_list->scrollToItem(window.sfx_list->item(row));
    QApplication::processEvents();
  }
};

TEST_F(LongGrid, ACardScrolledIntoViewGetsItsPictureAndVolumeBoxAndSavesItsVolume) {
  MainWindow window;
  fill(window);
  ASSERT_NE(card_of(window, 1), nullptr);
  EXPECT_EQ(card_of(window, FAR), nullptr);
  // Remembers the card objects that exist before scrolling, so that the card found later can be
  // recognised as one of them by its pointer.
  const QList<SfxCardWidget *> made_at_the_top = window.sfx_list->findChildren<SfxCardWidget *>();

  // Selected while the row has no card. The card must therefore take over the selection when it is
  // assigned, as no further selection change will follow.
  window.sfx_list->item(FAR)->setSelected(true);
  scroll_to(window, FAR);
  SfxCardWidget *card = card_of(window, FAR);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(made_at_the_top.contains(card)) << "a card of a row that left the screen is reused";
  EXPECT_EQ(card_of(window, 1), nullptr) << "a card far off screen is dropped";
  // A reused card must also have the current cell size, not one left from an earlier layout.
  EXPECT_EQ(card->size(), grid_metrics_for_viewport_width(window.sfx_list->viewport()->width()).sfx_card_size);
  EXPECT_TRUE(card->property("selected").toBool());
  EXPECT_EQ(card->volume->value(), 2.5);
  EXPECT_EQ(card->findChild<QLabel *>("SfxCardName")->text(), "fx" + QString::number(FAR));

  // The same picture as a card made directly from the completed record.
  const QLabel *preview = card->findChild<QLabel *>("SfxCardPreview");
  // Built from the same record with no list involved, as the reference for the reused card's
  // picture.
  const SfxCardWidget direct(window.store["sfx"][FAR], QSize(66, 22));
  const QLabel *direct_preview = direct.findChild<QLabel *>("SfxCardPreview");
  // The 320 x 96 waveform is fitted into 66 x 22 with its proportions kept: 66 * 96 / 320 is 19.8,
  // cut to 19.
  EXPECT_EQ(preview->pixmap().size(), QSize(66, 19));
  EXPECT_EQ(preview->pixmap().toImage(), direct_preview->pixmap().toImage());

  // The volume goes to this card's record alone, not to the one it showed before.
  card->volume->setValue(-3.5);
  EXPECT_EQ(window.store["sfx"][FAR]["volume_db"], -3.5);
  // Read back from the file, which shows that changing the box saved at once. The loop then checks
  // all 150 records, so a handler still bound to the card's former row would be caught.
  const Json saved = fixture.read_store()["sfx"];
  for (int row = 0; row < EFFECTS; ++row)
    EXPECT_EQ(saved[row]["volume_db"], row == FAR ? -3.5 : -6.0) << row;

  // Back at the top the first rows have cards again and the edited one is gone;
  // scrolled to again, it shows the edited volume.
  scroll_to(window, 1);
  EXPECT_NE(card_of(window, 1), nullptr);
  // The card for row 1 may have served a selected row before, so the mark must not travel with it.
  EXPECT_FALSE(card_of(window, 1)->property("selected").toBool());
  EXPECT_EQ(card_of(window, FAR), nullptr);
  scroll_to(window, FAR);
  // The edited card was gone in between, so the value has to come from the record.
  EXPECT_EQ(card_of(window, FAR)->volume->value(), -3.5);
}

TEST_F(LongGrid, ARubberBandOverRowsNeverShownSelectsThemAndTheirCardsShowIt) {
  MainWindow window;
  fill(window);
  QWidget *viewport = window.sfx_list->viewport();
  const int height = viewport->height();
  // From the first cell down to three screens below the viewport's top; the rows
  // there have never been near the screen and carry no card.
  const QPoint anchor(4, 4);
  const QPoint end(viewport->width() - 4, 4 * height);
  // button names what changed and buttons what is held. During the move nothing changes but the
  // left button stays down; at the release it is no longer held.
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    // Goes through the application to the viewport and is handled before the call returns, so the
    // selection can be read right after the release.
    QApplication::sendEvent(viewport, &event);
  };
  send(QEvent::MouseButtonPress, anchor, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);

  std::vector<int> selected_rows;
  for (int row = 0; row < EFFECTS; ++row)
    if (window.sfx_list->item(row)->isSelected())
      selected_rows.push_back(row);
  ASSERT_FALSE(selected_rows.empty());
  EXPECT_EQ(selected_rows.front(), 0);
  const int deepest = selected_rows.back();
  // Starting at row 0, a count of deepest + 1 leaves no room for gaps: if the deepest row were 40,
  // exactly 41 rows would be selected.
  EXPECT_EQ(static_cast<int>(selected_rows.size()), deepest + 1);
  // Confirms that the band really reached rows far below the visible part, not just the first
  // screen.
  EXPECT_GE(window.sfx_list->visualItemRect(window.sfx_list->item(deepest)).top(), 3 * height);
  // Keeps the last row out of it, which has a card anyway, and guarantees that row deepest + 1
  // exists for the final check.
  EXPECT_LT(deepest, EFFECTS - 1);
  EXPECT_EQ(card_of(window, deepest), nullptr);
  // The window's own list of selected effects follows the items, so rows without a card are
  // included.
  EXPECT_EQ(window.selected_sfx_assets().size(), selected_rows.size());

  scroll_to(window, deepest);
  ASSERT_NE(card_of(window, deepest), nullptr);
  EXPECT_TRUE(card_of(window, deepest)->property("selected").toBool());
  // The neighbour just outside the band is near the screen now and has a card, but must not look
  // selected.
  EXPECT_FALSE(card_of(window, deepest + 1)->property("selected").toBool());
}

} // namespace
} // namespace nimbrel
