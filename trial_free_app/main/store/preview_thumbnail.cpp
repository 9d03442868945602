#include "trial_free_app/main/store/preview_thumbnail.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/data_folders.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// The text keys under which a thumbnail records the cell size and the picture's
// FileIdentity it was made for.
constexpr char CELL_KEY[] = "Cell";
constexpr char SOURCE_KEY[] = "Source";

QString cell_text(QSize box) { return QString::number(box.width()) + 'x' + QString::number(box.height()); }

// More than a PNG of `fitted` pixels needs even uncompressed (8 bytes a pixel, with
// room for its chunks): such a file is no thumbnail of ours and is not read.
size_t thumbnail_byte_limit(QSize fitted) {
  return static_cast<size_t>(fitted.width()) * static_cast<size_t>(fitted.height()) * 8 + 64 * 1024;
}

// The thumbnail when it holds `fitted` pixels made for `cell` from the picture as it
// is now; else a null image. It is read only when it is a regular file of a thumbnail's
// size (a pipe there is never waited on, a link never followed) and decoded only when
// its header matches.
QImage fresh_thumbnail(const fs::path &path, const QString &cell, const QString &identity, QSize fitted) {
  QByteArray bytes;
  try {
    bytes = QByteArray::fromStdString(read_file_bytes(path, thumbnail_byte_limit(fitted)));
  } catch (const FileSystemError &) {
    return {};
  } catch (const InvalidDataError &) {
    return {};
  }
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "png");
  if (reader.size() != fitted || reader.text(CELL_KEY) != cell || reader.text(SOURCE_KEY) != identity)
    return {};
  const QImage image = reader.read();
  return image.size() == fitted ? image : QImage();
}

void keep_thumbnail(const fs::path &path, QImage image, const QString &cell, const QString &identity) {
  image.setText(CELL_KEY, cell);
  image.setText(SOURCE_KEY, identity);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "png"))
    return;
  try {
    // A cache: a killed run leaves the old file or the new one whole, and nothing
    // waits on the disk for it.
    create_folders(path.parent_path());
    write_file_atomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                          Durability::atomic_only);
  } catch (const FileSystemError &) {
  }
}

} // namespace

std::optional<fs::path> thumbnail_path(const fs::path &picture) {
  std::string canonical;
  try {
    canonical = path_to_text(canonical_path(picture));
  } catch (const FileSystemError &) {
    return std::nullopt;
  }
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256);
  return thumbnail_cache_dir() / (digest.toHex().left(24).toStdString() + ".png");
}

QImage fitted_picture(const fs::path &picture, QSize box, const std::vector<CanonicalFolder> &read_only_folders) {
  // The identity is taken before the picture is opened: a picture replaced while it
  // is decoded leaves a thumbnail that records the older state and is made again.
  const auto identity = file_identity(picture);
  QImageReader reader(path_to_qstring(picture));
  const QSize full = reader.size();
  if (!full.isValid() || (full.width() <= box.width() && full.height() <= box.height()))
    return reader.read();
  const QSize fitted = full.scaled(box, Qt::KeepAspectRatio);
  const auto thumbnail = identity && !lies_in_any(picture, read_only_folders) ? thumbnail_path(picture) : std::nullopt;
  const QString cell = cell_text(box);
  const QString source = identity ? QString::fromStdString(identity->text()) : QString();
  if (thumbnail)
    if (QImage kept = fresh_thumbnail(*thumbnail, cell, source, fitted); !kept.isNull())
      return kept;
  const QImage image = reader.read();
  if (image.isNull())
    return {};
  QImage scaled = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (thumbnail)
    keep_thumbnail(*thumbnail, scaled, cell, source);
  return scaled;
}

} // namespace nimbrel
