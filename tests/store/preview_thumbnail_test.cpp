// Thumbnails of the grid pictures: made once beside the picture, remade when it changes.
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

const QSize CELL(82, 45);

// The picture as the grids scaled it from the full picture before there were thumbnails.
QImage scaled_directly(const fs::path &picture) {
  const QImage full(path_to_qstring(picture));
  return QPixmap::fromImage(full)
      .scaled(full.size().scaled(CELL, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .toImage();
}

QImage as_shown(const QImage &image) { return QPixmap::fromImage(image).toImage(); }

class Thumbnails : public ::testing::Test {
protected:
  void save_picture(QColor color) { ASSERT_TRUE(testing::title_still(color).save(path_to_qstring(picture))); }
  QImage fitted(const std::vector<CanonicalFolder> &read_only = {}) { return fitted_picture(picture, CELL, read_only); }

  testing::TempDir folder;
  fs::path picture = folder / "card_1.png";
  fs::path thumbnail = thumbnail_path(picture, CELL);
};

TEST_F(Thumbnails, AreMadeOnceBesideThePictureAndShowWhatTheFullPictureShowed) {
  save_picture(Qt::darkCyan);
  EXPECT_EQ(thumbnail, folder / "card_1.png.thumb-82x45.png");
  const QImage first = fitted();
  EXPECT_EQ(first.size(), QSize(82, 32));
  EXPECT_EQ(as_shown(first), scaled_directly(picture));
  ASSERT_TRUE(is_existing_file(thumbnail));
  EXPECT_EQ(QImageReader(path_to_qstring(thumbnail)).size(), QSize(82, 32));
  EXPECT_EQ(testing::folder_entries(folder.path()),
            (std::vector<std::string>{"card_1.png", "card_1.png.thumb-82x45.png"}));

  // Read back from the thumbnail, the same pixels; a second call writes nothing.
  const auto written = modification_time_ns(thumbnail);
  const QImage second = fitted();
  EXPECT_EQ(as_shown(second), scaled_directly(picture));
  EXPECT_EQ(modification_time_ns(thumbnail), written);
}

TEST_F(Thumbnails, APictureChangedOnDiskGetsANewThumbnail) {
  // BMP files of one size have one byte size: the first change shows only in the
  // modification time, the second (the old time put back) only in the byte size.
  picture = folder / "card_1.bmp";
  thumbnail = thumbnail_path(picture, CELL);
  ASSERT_TRUE(testing::title_still(Qt::darkCyan).save(path_to_qstring(picture)));
  const QImage first = fitted();
  const uintmax_t bytes = fs::file_size(picture);
  const auto first_time = fs::last_write_time(picture);

  QImage recoloured = testing::title_still(Qt::darkCyan);
  recoloured.fill(Qt::darkGreen);
  ASSERT_TRUE(recoloured.save(path_to_qstring(picture)));
  ASSERT_EQ(fs::file_size(picture), bytes);
  fs::last_write_time(picture, first_time + std::chrono::seconds(3));
  EXPECT_NE(fitted(), first);
  EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));

  // Trailing bytes, which a BMP reader passes over, change the byte size only.
  ASSERT_TRUE(testing::title_still(Qt::darkMagenta).save(path_to_qstring(picture)));
  write_file_atomically(picture, read_file_bytes(picture) + std::string(16, '\0'));
  ASSERT_NE(fs::file_size(picture), bytes);
  fs::last_write_time(picture, first_time + std::chrono::seconds(3));
  EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));
  EXPECT_EQ(as_shown(QImage(path_to_qstring(thumbnail))), scaled_directly(picture));
}

TEST_F(Thumbnails, ABrokenOrForeignThumbnailIsMadeAgain) {
  save_picture(Qt::darkCyan);
  const std::string whole = (fitted(), read_file_bytes(thumbnail));
  QImage foreign(82, 32, QImage::Format_ARGB32);
  foreign.fill(Qt::red);
  const std::string foreign_bytes = [&] {
    foreign.save(path_to_qstring(thumbnail));
    return read_file_bytes(thumbnail);
  }();
  for (const std::string &bytes :
       {whole.substr(0, whole.size() / 2), std::string("not a picture"), foreign_bytes, std::string()}) {
    write_file_atomically(thumbnail, bytes);
    EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));
    EXPECT_EQ(read_file_bytes(thumbnail), whole);
  }
#ifndef _WIN32
  // A pipe in its place is never opened (it would block) and is replaced.
  fs::remove(thumbnail);
  ASSERT_EQ(mkfifo(thumbnail.c_str(), 0600), 0);
  EXPECT_EQ(as_shown(fitted()), scaled_directly(picture));
  EXPECT_TRUE(is_existing_file(thumbnail));
#endif
}

TEST_F(Thumbnails, NothingIsWrittenForSmallPicturesReadOnlyFoldersOrUnreadablePictures) {
  save_picture(Qt::darkCyan);
  EXPECT_EQ(as_shown(fitted({CanonicalFolder(folder.path())})), scaled_directly(picture));

  QImage small(60, 20, QImage::Format_RGB32);
  small.fill(Qt::blue);
  const fs::path small_picture = folder / "small.png";
  ASSERT_TRUE(small.save(path_to_qstring(small_picture)));
  EXPECT_EQ(fitted_picture(small_picture, CELL, {}).convertToFormat(QImage::Format_RGB32), small);

  testing::write_text_file(folder / "broken.png", "\x89PNG\r\n\x1a\n garbage");
  EXPECT_TRUE(fitted_picture(folder / "broken.png", CELL, {}).isNull());
  EXPECT_TRUE(fitted_picture(folder / "missing.png", CELL, {}).isNull());
  EXPECT_EQ(testing::folder_entries(folder.path()),
            (std::vector<std::string>{"broken.png", "card_1.png", "small.png"}));
}

} // namespace
} // namespace nimbrel
