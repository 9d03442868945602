/*
 * Checks how a title still is cut down to its readable part and how stored preview paths are
 * resolved. readable_crop_box finds the box around pixels that differ from the background, and
 * readable_card_preview_path uses it to write a smaller PNG beside the still, or returns the still
 * itself when no cut is needed, allowed or possible. Successful cuts and failures are read back
 * from the event log. Images are drawn in memory, so the expected boxes can be worked out by hand.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/card_preview.h"
#include "trial_free_app/main/store/readable_crop.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::logged_events;

QImage filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

// A 1920 x 1080 title still with "text" in columns 100 to 199 and rows 40 to 59.
QImage title_still() {
  QImage image = filled(1920, 1080, QColor(30, 30, 30));
  // The painter is a temporary, so it has let go of the image before the return.
  QPainter(&image).fillRect(100, 40, 100, 20, QColor(240, 240, 240));
  return image;
}

void save_png(const QImage &image, const fs::path &path) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// Gives a file an exact time, so that still and preview can be set equal or one nanosecond apart.
void set_modification_ns(const fs::path &path, int64_t ns) {
  const struct timespec times[2] = {{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const Json STYLE_CARD = {{"id", "c"}, {"style_only", true}};

TEST(ReadableCrop, FindsTheTextOfTheWorkedExample) {
  // The text fills columns 100 to 199 and rows 40 to 59. The box leaves 17 columns and 14 rows
  // around it: 100 - 17 = 83, 40 - 14 = 26, 200 + 17 = 217, 60 + 14 = 74. Right and bottom are
  // exclusive.
  EXPECT_EQ(readable_crop_box(title_still()), (CropBox{83, 26, 217, 74}));
}

// The background is the mean of the middle two corner values, ties to even; a pixel
// 8 away from it is content, one 7 away is not.
TEST(ReadableCrop, TakesTheBackgroundFromTheMiddleCornerValues) {
  // The pixels sit on both sides of the limit, so wrong rounding shows. Sorted, the first corners
  // are 100, 101, 102, 107; with 101.5 rounded down to 101, pixel 94 would be 7 away and no longer
  // content. With 200.5 rounded up to 201, pixel 193 would be 8 away and become content.
  const struct {
    int corners[4];
    int pixel;
    bool content;
  } cases[] = {
      {{100, 107, 101, 102}, 94, true},                                     // background 102 (101.5 to even)
      {{100, 107, 101, 102}, 95, false}, {{205, 199, 200, 201}, 208, true}, // background 200 (200.5 to even)
      {{205, 199, 200, 201}, 192, true}, {{205, 199, 200, 201}, 193, false},
  };
  for (const auto &c : cases) {
    // The fill and the corners are at most 5 from the background, so the pixel at (50, 50) alone
    // decides the result.
    QImage image = filled(100, 100, QColor(c.corners[0], 50, 50));
    image.setPixelColor(99, 0, QColor(c.corners[1], 50, 50));
    image.setPixelColor(0, 99, QColor(c.corners[2], 50, 50));
    image.setPixelColor(99, 99, QColor(c.corners[3], 50, 50));
    image.setPixelColor(50, 50, QColor(c.pixel, 50, 50));
    EXPECT_EQ(readable_crop_box(image).has_value(), c.content) << c.pixel;
  }
}

TEST(ReadableCrop, CutsNothingWithoutContentOrWhenTheMarginsReachEveryEdge) {
  EXPECT_EQ(readable_crop_box(filled(1, 300, Qt::white)), std::nullopt);
  EXPECT_EQ(readable_crop_box(filled(300, 1, Qt::white)), std::nullopt);

  QImage faint = filled(200, 200, QColor(100, 100, 100));
  faint.setPixelColor(50, 60, QColor(107, 93, 107)); // within 7 in every channel
  EXPECT_EQ(readable_crop_box(faint), std::nullopt);
  faint.setPixelColor(50, 60, QColor(100, 108, 100)); // 8 in one channel is content
  // One pixel at (50, 60) gets 14 on each side: 50 - 14 = 36 and 51 + 14 = 65 across, 46 and 75
  // down.
  EXPECT_EQ(readable_crop_box(faint), (CropBox{36, 46, 65, 75}));

  // The white block ends 10 pixels from each edge, so the box with its margins would be the whole
  // image; no value then means that there is nothing to cut.
  QImage full = filled(100, 60, QColor(0, 0, 0));
  QPainter(&full).fillRect(10, 10, 80, 40, Qt::white); // within 12 of every edge
  EXPECT_EQ(readable_crop_box(full), std::nullopt);
}

TEST(ReadableCrop, IgnoresAlphaWithoutCompositing) {
  QImage image = filled(300, 200, QColor(20, 20, 20, 0));
  QPainter painter(&image);
  // Source mode replaces the pixels. The default blending would leave the image unchanged, because
  // the block's colour is fully transparent.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(140, 90, 20, 20, QColor(250, 250, 250, 0));
  painter.end();
  EXPECT_EQ(readable_crop_box(image), (CropBox{126, 76, 174, 124}));
}

// Red, green and blue are told apart in every 32-bit layout the decoder gives.
TEST(ReadableCrop, ReadsEachChannelInEveryPixelLayout) {
  for (const auto format : {QImage::Format_RGBA8888, QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888,
                            QImage::Format_RGBA64}) {
    // The shift of 8 just reaches the limit in one channel. If a layout were read at the wrong
    // byte, such as alpha in place of red, the pixel would go unseen.
    for (int channel = 0; channel < 3; ++channel) {
      QImage image = filled(100, 100, QColor(10, 100, 200));
      int shifted[3] = {10, 100, 200};
      shifted[channel] += 8;
      image.setPixelColor(50, 50, QColor(shifted[0], shifted[1], shifted[2]));
      EXPECT_EQ(readable_crop_box(image.convertToFormat(format)), (CropBox{36, 36, 65, 65}))
          << format << " channel " << channel;
    }
  }
}

class ReadablePreviewTest : public ::testing::Test {
protected:
  // Passes shipped_ as the read-only folder; still_ lies outside it, so a preview may be written.
  fs::path preview(const Json &card = STYLE_CARD) {
    return readable_card_preview_path(card, still_, {shipped_.path()});
  }

  testing::IsolatedFolders folders_;
  testing::TempDir cards_;
  testing::TempDir shipped_;
  // Both paths are built from cards_, which therefore has to be declared before them.
  fs::path still_ = cards_ / "card_7.png";
  fs::path target_ = cards_ / "card_7_readable_v1.png";
};

TEST_F(ReadablePreviewTest, WritesTheCutStillBesideItAndRecordsIt) {
  save_png(title_still(), still_);
  EXPECT_EQ(preview(), target_);
  const QImage written(QString::fromStdString(target_.string()));
  EXPECT_EQ(written.size(), QSize(134, 48));
  EXPECT_TRUE(written.hasAlphaChannel());
  // The cut moves the first text pixel from (100, 40) to (17, 14).
  EXPECT_EQ(written.pixelColor(100 - 83, 40 - 26), QColor(240, 240, 240));

  const auto events = logged_events(folders_.log(), "card_preview_crop_finished");
  ASSERT_EQ(events.size(), 1u);
  // Compared as text, so the order of the keys counts as well as their values.
  Json expected = Json::object();
  expected["source_path"] = still_.string();
  expected["preview_path"] = target_.string();
  expected["source_size"] = {1920, 1080};
  expected["crop_box"] = {83, 26, 217, 74};
  expected["preview_size"] = {134, 48};
  EXPECT_EQ(json_compact(events[0]["payload"]), json_compact(expected));
  EXPECT_EQ(folder_entries(cards_.path()), (std::vector<std::string>{"card_7.png", "card_7_readable_v1.png"}));
}

TEST_F(ReadablePreviewTest, AFreshPreviewIsReusedAndAnOlderOneMadeAgain) {
  save_png(title_still(), still_);
  set_modification_ns(still_, 1700000000000000500);
  testing::write_text_file(target_, "kept as it is");
  // A preview of exactly the same time counts as fresh. The text is no image, so finding it
  // unchanged proves that nothing was written; one nanosecond older, and it is replaced.
  set_modification_ns(target_, 1700000000000000500);
  EXPECT_EQ(preview(), target_);
  EXPECT_EQ(testing::read_text_file(target_), "kept as it is");

  set_modification_ns(target_, 1700000000000000499);
  EXPECT_EQ(preview(), target_);
  EXPECT_EQ(QImage(QString::fromStdString(target_.string())).size(), QSize(134, 48));
}

TEST_F(ReadablePreviewTest, CardsThatAreNotStyleOnlyKeepTheirStill) {
  save_png(title_still(), still_);
  // A preview is already there, yet it must not be used when style_only is false or absent.
  save_png(filled(5, 5, Qt::red), target_);
  EXPECT_EQ(preview(Json{{"style_only", false}}), still_);
  EXPECT_EQ(preview(Json::object()), still_);
  EXPECT_EQ(readable_card_preview_path(STYLE_CARD, cards_ / "missing.png"), cards_ / "missing.png");
  EXPECT_TRUE(logged_events(folders_.log()).empty());
}

TEST_F(ReadablePreviewTest, StillsThatNeedNoCutWriteNothingAndRecordNothing) {
  save_png(filled(1, 300, Qt::white), still_);
  EXPECT_EQ(preview(), still_);
  save_png(filled(64, 64, Qt::white), still_);
  EXPECT_EQ(preview(), still_);
  EXPECT_EQ(folder_entries(cards_.path()), std::vector<std::string>{"card_7.png"});
  EXPECT_TRUE(logged_events(folders_.log()).empty());
}

TEST_F(ReadablePreviewTest, AStillThatCannotBeDecodedIsRecordedAndKept) {
  testing::write_text_file(still_, "not an image");
  EXPECT_EQ(preview(), still_);
  // The still can be decoded now, so the second failure comes from writing. The folder at the
  // preview's name is no older than the still, so a check by time alone would take it for a
  // finished preview.
  save_png(title_still(), still_);
  fs::create_directories(target_ / "blocked"); // the preview cannot be written
  EXPECT_EQ(preview(), still_);
  const auto events = logged_events(folders_.log(), "card_preview_crop_failed");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["payload"]["source_path"], still_.string());
  EXPECT_EQ(events[0]["payload"]["exception_type"], "InvalidDataError");
  EXPECT_FALSE(events[0]["payload"]["exception"].get<std::string>().empty());
  EXPECT_EQ(events[1]["payload"]["exception_type"], "FileSystemError");
  std::vector<std::string> fields;
  for (const auto &field : events[0]["payload"].items())
    fields.push_back(field.key());
  EXPECT_EQ(fields, (std::vector<std::string>{"source_path", "exception_type", "exception"}));
}

TEST_F(ReadablePreviewTest, StillsInTheShippedFoldersAreShownAsTheyAre) {
  const fs::path shipped_still = shipped_ / "cards" / "card_7.png";
  save_png(title_still(), shipped_still);
  EXPECT_EQ(readable_card_preview_path(STYLE_CARD, shipped_still, {shipped_.path()}), shipped_still);
  // The alias lies outside the shipped folder but leads into it, so the read-only check has to
  // follow links, while the path returned keeps the caller's spelling.
  fs::create_symlink(shipped_.path(), cards_ / "alias");
  EXPECT_EQ(readable_card_preview_path(STYLE_CARD, cards_ / "alias" / "cards" / "card_7.png", {shipped_.path()}),
            cards_ / "alias" / "cards" / "card_7.png");
  EXPECT_EQ(folder_entries(shipped_ / "cards"), std::vector<std::string>{"card_7.png"});
  EXPECT_TRUE(logged_events(folders_.log()).empty());
}

// Packaged, the data folder is the executable's folder, which is also the resource
// folder: the cards imported there must still get their readable previews.
TEST(PreviewPaths, TheResourceFolderIsReadOnlyUnlessTheDataLiesInIt) {
  testing::TempDir dir;
  for (const char *folder : {"app", "app/baseline_preview_cache", "data"})
    fs::create_directories(dir / folder);
  const fs::path app = dir / "app", baseline = dir / "app" / "baseline_preview_cache";
  // The app folder drops out because it also holds the data, but the baseline folder inside it
  // stays read-only.
  EXPECT_EQ(read_only_preview_folders(app, app, baseline), std::vector<fs::path>{baseline});
  EXPECT_EQ(read_only_preview_folders(app, dir / "data", baseline), (std::vector<fs::path>{baseline, app}));
}

TEST(PreviewPaths, FallBackToTheShippedPreviewsByFileName) {
  testing::TempDir dir;
  testing::write_text_file(dir / "still.jpg", "image");
  const fs::path shipped = baseline_preview_root();
  // An existing file is returned as it is; otherwise the file name is joined to the shipped
  // folder, so "/old/cards/card_7.jpg" becomes card_7.jpg there, with or without a closing slash.
  // The flag selects the key and the waveforms subfolder: with it set, a record that has just
  // preview_path gives the bare subfolder, even though that file exists.
  const struct {
    Json record;
    bool waveform;
    fs::path expected;
  } cases[] = {
      {{{"preview_path", (dir / "still.jpg").string()}}, false, dir / "still.jpg"},
      {{{"preview_path", "/old/cards/card_7.jpg"}}, false, shipped / "card_7.jpg"},
      {{{"preview_path", "old/cards/card_7.jpg/"}}, false, shipped / "card_7.jpg"},
      {{{"waveform_preview_path", (dir / "still.jpg").string()}}, true, dir / "still.jpg"},
      {{{"waveform_preview_path", "/gone/waveforms/abc_320x96.png"}}, true, shipped / "waveforms" / "abc_320x96.png"},
      {{{"preview_path", (dir / "still.jpg").string()}}, true, shipped / "waveforms"},
      {{{"preview_path", nullptr}}, false, shipped},
      {Json::object(), true, shipped / "waveforms"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(remap_preview_path(c.record, c.waveform), c.expected) << c.record;
  EXPECT_EQ(remap_preview_path(cases[1].record), shipped / "card_7.jpg");
}

} // namespace
} // namespace nimbrel
