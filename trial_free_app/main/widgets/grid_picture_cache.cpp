#include "trial_free_app/main/widgets/grid_picture_cache.h"

#include <QCache>
#include <QIconEngine>
#include <QPainter>

#include "trial_free_app/main/store/preview_thumbnail.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

QCache<QString, QPixmap> &picture_cache() {
  static QCache<QString, QPixmap> cache(GRID_PICTURE_CACHE_BYTES);
  return cache;
}

// The picture, the box and the picture's identity on disk: a picture changed or
// replaced on disk is a new key.
QString cache_key(const fs::path &picture, QSize box) {
  const auto identity = file_identity(picture);
  return path_to_qstring(picture) + '|' + QString::number(box.width()) + 'x' + QString::number(box.height()) + '|' +
         QString::fromStdString(identity ? identity->text() : std::string());
}

// A picture that is decoded only when the icon is first asked for a pixmap.
class LazyPictureIconEngine : public QIconEngine {
public:
  LazyPictureIconEngine(fs::path picture, QSize full_size,
                        std::shared_ptr<const std::vector<CanonicalFolder>> read_only_folders)
      : picture_(std::move(picture)), full_size_(full_size), read_only_folders_(std::move(read_only_folders)) {}

  QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
    return grid_picture(picture_, size, *read_only_folders_);
  }

  // As a plain picture icon answers: its own size, shrunk to fit when larger.
  QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
    if (full_size_.width() > size.width() || full_size_.height() > size.height())
      return full_size_.scaled(size, Qt::KeepAspectRatio);
    return full_size_;
  }

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  QIconEngine *clone() const override { return new LazyPictureIconEngine(*this); }
  bool isNull() override { return false; }

private:
  fs::path picture_;
  QSize full_size_;
  std::shared_ptr<const std::vector<CanonicalFolder>> read_only_folders_;
};

} // namespace

QPixmap grid_picture(const fs::path &picture, QSize box, const std::vector<CanonicalFolder> &read_only_folders) {
  QCache<QString, QPixmap> &cache = picture_cache();
  const QString key = cache_key(picture, box);
  if (const QPixmap *kept = cache.object(key))
    return *kept;
  const QPixmap pixmap = QPixmap::fromImage(fitted_picture(picture, box, read_only_folders));
  if (!pixmap.isNull())
    cache.insert(key, new QPixmap(pixmap), static_cast<qsizetype>(pixmap.width()) * pixmap.height() * 4);
  return pixmap;
}

QIcon lazy_picture_icon(const fs::path &picture, QSize full_size,
                        std::shared_ptr<const std::vector<CanonicalFolder>> read_only_folders) {
  return QIcon(new LazyPictureIconEngine(picture, full_size, std::move(read_only_folders)));
}

} // namespace nimbrel
