// Thumbnails of the grid pictures: one per picture in the data folder, remade when the
// picture or the cell size changes, never written beside the picture.
#include <chrono>
#include <functional>
#include <thread>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/support/test_env.h"
#include "tests/support/test_pictures.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/store/preview_thumbnail.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// The texts "82x45" and "68x38" and the size 82 by 32 further down are written out by hand and
// must follow these two values.
const QSize CELL(82, 45);
const QSize SMALL_CELL(68, 38);

// The picture as the grids scaled it from the full picture before there were thumbnails.
QImage scaled_directly(const fs::path &picture, QSize cell = CELL) {
  // Works out the target size with the aspect ratio kept, then scales to exactly that size. This
  // is the reference that fitted_picture has to match pixel for pixel.
  const QImage full(path_to_qstring(picture));
  return QPixmap::fromImage(full)
      .scaled(full.size().scaled(cell, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .toImage();
}

// QImage's comparison also looks at the pixel format. Sending both sides through a QPixmap gives
// them the same one, so only the pixels decide.
QImage as_shown(const QImage &image) { return QPixmap::fromImage(image).toImage(); }

// Bytes that cannot be decoded leave a null image, which then differs from the expected one.
QImage decoded(const std::string &bytes) {
  QImage image;
  image.loadFromData(QByteArray::fromStdString(bytes));
  return as_shown(image);
}

// The change time of a file ticks with the kernel's coarse clock: a rewrite made
// within the same tick as the write before would keep it.
void let_the_clock_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// A user's still outside the data folder, and the data folder's thumbnail folder.
class Thumbnails : public ::testing::Test {
protected:
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void save_picture(QColor color) { ASSERT_TRUE(testing::title_still(color).save(path_to_qstring(picture))); }
  QImage fitted(QSize cell = CELL, const std::vector<CanonicalFolder> &read_only = {}) {
    return fitted_picture(picture, cell, read_only);
  }
  // One picture must lead to one name here, whatever cell sizes were asked for.
  std::vector<std::string> kept() const { return testing::folder_entries(thumbnails); }

  // `picture` and `thumbnails` are built from the two folders, so the folders have to be declared
  // first.
  testing::IsolatedFolders folders;
  testing::TempDir users;
  fs::path picture = users / "card_1.png";
  fs::path thumbnails = folders.data() / "preview_cache" / "thumbnails";
};

TEST_F(Thumbnails, AreKeptOnceInTheDataFolderAndShowWhatTheFullPictureShowed) {
  save_picture(Qt::darkCyan);
  const fs::path thumbnail = thumbnail_path(picture).value();
  EXPECT_EQ(thumbnail.parent_path(), thumbnails);
  // The name has 24 characters and a four-character suffix.
  EXPECT_EQ(thumbnail.filename().string().size(), 24 + 4);
  EXPECT_EQ(thumbnail_path(users / "." / "card_1.png"), thumbnail) << "named from the canonical path";
  // card_2.png does not exist, yet it gets a path of its own: naming needs no file.
  EXPECT_NE(thumbnail_path(users / "card_2.png"), thumbnail);

  const QImage first = fitted();
  // The still is 312 by 124, so the width is the limit: 82 * 124 / 312 is 32.6 and gives 32.
  EXPECT_EQ(first.size(), QSize(82, 32));
  EXPECT_EQ(as_shown(first), scaled_directly(picture));
  EXPECT_EQ(QImageReader(path_to_qstring(thumbnail)).size(), QSize(82, 32));
  EXPECT_EQ(kept(), (std::vector<std::string>{thumbnail.filename().string()}));
  EXPECT_EQ(testing::folder_entries(users.path()), (std::vector<std::string>{"card_1.png"}));

  // Read back from the thumbnail, the same pixels; a second call writes nothing.
  const auto written = file_identity(thumbnail);
  EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));
  // An unchanged identity shows that the second call only read the file. Equal pixels alone would
  // not tell, since a remade thumbnail has them too.
  EXPECT_EQ(file_identity(thumbnail)->text(), written->text());
}

// The cell size is not part of the name, so a new size overwrites the same file. The third round
// asks for the first size again and has to remake it, as the second round replaced it.
TEST_F(Thumbnails, ACellSizeChangeRemakesTheOneFile) {
  save_picture(Qt::darkCyan);
  const fs::path thumbnail = thumbnail_path(picture).value();
  for (QSize cell : {CELL, SMALL_CELL, CELL}) {
    EXPECT_EQ(as_shown(fitted(cell)), scaled_directly(picture, cell));
    // Integer division gives 32 for the width 82 and 27 for 68.
    EXPECT_EQ(QImageReader(path_to_qstring(thumbnail)).size(), QSize(cell.width(), cell.width() * 124 / 312));
    EXPECT_EQ(kept(), (std::vector<std::string>{thumbnail.filename().string()}));
  }
  EXPECT_EQ(testing::folder_entries(users.path()), (std::vector<std::string>{"card_1.png"}));
}

TEST_F(Thumbnails, APictureChangedOrReplacedOnDiskGetsANewThumbnail) {
  // BMP files of one size have one byte size, so each change below shows only in
  // what it names.
  picture = users / "card_1.bmp";
  const fs::path thumbnail = thumbnail_path(picture).value();
  ASSERT_TRUE(testing::title_still(Qt::darkCyan).save(path_to_qstring(picture)));
  const uintmax_t bytes = fs::file_size(picture);
  // Put back by three of the changes below, so that the modification time alone cannot reveal
  // them.
  const auto old_time = fs::last_write_time(picture);
  const auto save_bmp = [](const fs::path &path, QColor color) {
    ASSERT_TRUE(testing::title_still(color).save(path_to_qstring(path), "bmp"));
  };
  // Each row leaves out some of the usual signs of a change. Where the time is put back, that
  // happens after the write, because writing sets it anew. `same_size` says whether the byte count
  // is still the original one.
  const struct {
    const char *change;
    std::function<void(QColor)> make;
    bool same_size;
  } changes[] = {
      {"new pixels written in place, the old modification time put back",
       [&](QColor color) {
         save_bmp(picture, color);
         fs::last_write_time(picture, old_time);
       },
       true},
      {"a copy with the old modification time renamed over it, as a restore does",
       [&](QColor color) {
         const fs::path copy = users / "restored.bmp";
         save_bmp(copy, color);
         fs::last_write_time(copy, old_time);
         fs::rename(copy, picture);
       },
       true},
      {"new pixels and a new modification time",
       [&](QColor color) {
         save_bmp(picture, color);
         fs::last_write_time(picture, old_time + std::chrono::seconds(3));
       },
       true},
      {"trailing bytes, which a BMP reader passes over, with the old modification time",
       [&](QColor color) {
         save_bmp(picture, color);
         write_file_atomically(picture, read_file_bytes(picture) + std::string(16, '\0'));
         fs::last_write_time(picture, old_time);
       },
       false},
  };
  QColor color = Qt::darkCyan;
  QImage shown = fitted();
  for (const auto &change : changes) {
    SCOPED_TRACE(change.change);
    // Every round has a new colour, so a thumbnail left from the round before cannot pass for the
    // new one.
    color = color.darker(130);
    let_the_clock_tick();
    change.make(color);
    // Checks the row itself: if the size did not behave as declared, the row would test something
    // else.
    ASSERT_EQ(fs::file_size(picture) == bytes, change.same_size);
    const QImage now = fitted();
    EXPECT_NE(now, shown);
    EXPECT_EQ(as_shown(now), scaled_directly(picture));
    // Decodes the kept file as well, since a correct return value could hide a stale thumbnail on
    // disk.
    EXPECT_EQ(decoded(read_file_bytes(thumbnail)), scaled_directly(picture));
    EXPECT_EQ(kept(), (std::vector<std::string>{thumbnail.filename().string()}));
    shown = now;
  }
}

TEST_F(Thumbnails, ABrokenForeignHugeOrStaleThumbnailIsNeverShownAndIsMadeAgain) {
  save_picture(Qt::darkCyan);
  const fs::path thumbnail = thumbnail_path(picture).value();
  // The comma makes the thumbnail first and reads it afterwards; before the call there is no file
  // to read.
  const std::string whole = (fitted(), read_file_bytes(thumbnail));
  // The image is a copy, so the texts set here do not reach the shared `red`.
  const auto png_of = [](QImage image, std::vector<std::pair<const char *, QString>> texts) {
    for (const auto &[key, value] : texts)
      image.setText(key, value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
  };
  QImage red(82, 32, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const QImage stored = decoded(whole);
  // Taken from a genuine thumbnail, so each forged one below is wrong in just the point its row
  // names.
  const QString source = QImageReader(path_to_qstring(thumbnail)).text("Source");
  // The red pictures have the right size, 82 by 32, and can be decoded; only the recorded texts
  // give them away. The last row keeps a whole, correctly labelled thumbnail and adds 8 MiB, so
  // its size alone must rule it out.
  const struct {
    const char *content;
    std::string bytes;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"not a picture", "not a picture"},
      {"empty", ""},
      {"a picture of the right size that records nothing", png_of(red, {})},
      {"made for another cell size", png_of(red, {{"Cell", "68x38"}, {"Source", source}})},
      {"made from another state of the picture", png_of(red, {{"Cell", "82x45"}, {"Source", source + "1"}})},
      {"claiming the picture but larger than a thumbnail can be", whole + std::string(8 * 1024 * 1024, '\0')},
  };
  for (const auto &bad : cases) {
    SCOPED_TRACE(bad.content);
    write_file_atomically(thumbnail, bad.bytes);
    EXPECT_EQ(as_shown(fitted()), stored);
    // The same bytes come out when the thumbnail is made again, which is why whole files can be
    // compared.
    EXPECT_EQ(read_file_bytes(thumbnail), whole);
  }

  // A link at its name is not followed, neither to read nor to write: it is replaced.
  const fs::path elsewhere = users / "elsewhere.png";
  // Labelled correctly for this picture and cell, so following the link would return red and fail
  // the test.
  write_file_atomically(elsewhere, png_of(red, {{"Cell", "82x45"}, {"Source", source}}));
  const std::string elsewhere_bytes = read_file_bytes(elsewhere);
  fs::remove(thumbnail);
  fs::create_symlink(elsewhere, thumbnail);
  EXPECT_EQ(as_shown(fitted()), stored);
  // symlink_status looks at the entry itself; status would follow a link and report a regular file
  // either way.
  EXPECT_EQ(fs::symlink_status(thumbnail).type(), fs::file_type::regular);
  EXPECT_EQ(read_file_bytes(elsewhere), elsewhere_bytes);
#ifndef _WIN32
  // A pipe in its place is never opened (it would block) and is replaced.
  fs::remove(thumbnail);
  ASSERT_EQ(mkfifo(thumbnail.c_str(), 0600), 0);
  EXPECT_EQ(as_shown(fitted()), stored);
  EXPECT_EQ(read_file_bytes(thumbnail), whole);
#endif
}

TEST_F(Thumbnails, AThumbnailThatCannotBeKeptOnlyMeansDecodingAgain) {
  save_picture(Qt::darkCyan);
  // A file where the thumbnail folder must go.
  fs::create_directories(thumbnails.parent_path());
  testing::write_text_file(thumbnails, "in the way");
  // The second call shows that one failure to write does not spoil the next request.
  for (int call = 0; call < 2; ++call)
    EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));
  fs::remove(thumbnails);

  // A folder at the thumbnail's name: nothing is left beside it either.
  const fs::path thumbnail = thumbnail_path(picture).value();
  // The inner folder keeps the blocking folder from being empty, so a rename or a plain remove
  // cannot clear it away.
  fs::create_directories(thumbnail / "inside");
  EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));
  // Only the blocking folder is listed, so the failed write took its temporary file with it.
  EXPECT_EQ(kept(), (std::vector<std::string>{thumbnail.filename().string()}));
  EXPECT_EQ(testing::folder_entries(users.path()), (std::vector<std::string>{"card_1.png"}));
}

TEST_F(Thumbnails, NoneIsKeptForReadOnlyFoldersSmallOrUnreadablePictures) {
  save_picture(Qt::darkCyan);
  // The picture lies in a folder given as read-only: it is still scaled, but no thumbnail is kept.
  EXPECT_EQ(as_shown(fitted(CELL, {CanonicalFolder(users.path())})), scaled_directly(picture));

  // 60 by 20 already fits into 82 by 45, so the picture comes back in its own size and is not
  // enlarged.
  QImage small(60, 20, QImage::Format_RGB32);
  small.fill(Qt::blue);
  const fs::path small_picture = users / "small.png";
  ASSERT_TRUE(small.save(path_to_qstring(small_picture)));
  EXPECT_EQ(fitted_picture(small_picture, CELL, {}).convertToFormat(QImage::Format_RGB32), small);

  // The first eight bytes are the genuine PNG signature, so the file looks like a picture until it
  // is decoded.
  testing::write_text_file(users / "broken.png", "\x89PNG\r\n\x1a\n garbage");
  EXPECT_TRUE(fitted_picture(users / "broken.png", CELL, {}).isNull());
  EXPECT_TRUE(fitted_picture(users / "missing.png", CELL, {}).isNull());
  EXPECT_EQ(testing::folder_entries(users.path()), (std::vector<std::string>{"broken.png", "card_1.png", "small.png"}));
  // The folder itself is missing, so none of the calls above came as far as preparing it.
  EXPECT_FALSE(fs::exists(thumbnails));
}

#ifndef _WIN32
// The bytes ff and fe never occur in UTF-8. A path that took a detour through text could lose them
// and end up in another folder.
TEST(ThumbnailsInAFolderNamedInNoEncoding, AreKeptAndReadBack) {
  testing::IsolatedFolders folders;
  const fs::path data = folders.root() / "\xff\xfe data";
  const fs::path picture = folders.root() / "card.png";
  ASSERT_TRUE(testing::title_still(Qt::darkCyan).save(path_to_qstring(picture)));
  {
    // Lives in an inner block, so the variable is restored before `folders` goes away.
    testing::ScopedEnv data_folder("TESSORA_TRIAL_DATA_DIR", data.string());
    const QImage first = fitted_picture(picture, CELL, {});
    const fs::path thumbnail = thumbnail_path(picture).value();
    ASSERT_TRUE(is_existing_file(thumbnail));
    EXPECT_EQ(thumbnail.parent_path(), data / "preview_cache" / "thumbnails");
    const auto written = file_identity(thumbnail);
    // Compared without as_shown: the image read back must equal the first one in pixel format too.
    EXPECT_EQ(fitted_picture(picture, CELL, {}), first);
    EXPECT_EQ(file_identity(thumbnail)->text(), written->text()) << "read back, not made again";
  }
}
#endif

} // namespace
} // namespace nimbrel
