#include "trial_free_app/main/store/preview_thumbnail.h"

#include <system_error>

#include <QBuffer>
#include <QImageReader>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

// The text key under which a thumbnail records the picture it was made from.
constexpr char SOURCE_KEY[] = "Source";

// "<byte size> <modification time in ns>" of the picture; empty when it cannot be
// examined.
QString picture_identity(const fs::path &picture) {
  std::error_code error;
  const uintmax_t bytes = fs::file_size(picture, error);
  const auto modified = modification_time_ns(picture);
  if (error || !modified)
    return {};
  return QString::number(bytes) + ' ' + QString::number(*modified);
}

// The thumbnail when it holds `fitted` pixels made from the picture as it is now;
// else a null image. Only its header is read before that is known.
QImage fresh_thumbnail(const fs::path &path, const QString &identity, QSize fitted) {
  if (!is_existing_file(path)) // nothing else is opened: a pipe there would never answer
    return {};
  QImageReader reader(path_to_qstring(path));
  if (reader.size() != fitted || reader.text(SOURCE_KEY) != identity)
    return {};
  return reader.read();
}

void keep_thumbnail(const fs::path &path, QImage image, const QString &identity) {
  image.setText(SOURCE_KEY, identity);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "png"))
    return;
  try {
    // A cache: a killed run leaves the old file or the new one whole, and nothing
    // waits on the disk for it.
    write_file_atomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                          Durability::atomic_only);
  } catch (const FileSystemError &) {
  }
}

} // namespace

fs::path thumbnail_path(const fs::path &picture, QSize box) {
  fs::path name = picture.filename();
  name += path_from_text(".thumb-" + std::to_string(box.width()) + "x" + std::to_string(box.height()) + ".png");
  return picture.parent_path() / name;
}

QImage fitted_picture(const fs::path &picture, QSize box, const std::vector<CanonicalFolder> &read_only_folders) {
  QImageReader reader(path_to_qstring(picture));
  const QSize full = reader.size();
  if (!full.isValid() || (full.width() <= box.width() && full.height() <= box.height()))
    return reader.read();
  const QSize fitted = full.scaled(box, Qt::KeepAspectRatio);
  const QString identity = picture_identity(picture);
  const fs::path thumbnail = thumbnail_path(picture, box);
  if (!identity.isEmpty())
    if (QImage kept = fresh_thumbnail(thumbnail, identity, fitted); !kept.isNull())
      return kept;
  const QImage image = reader.read();
  if (image.isNull())
    return {};
  QImage scaled = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!identity.isEmpty() && !lies_in_any(picture, read_only_folders))
    keep_thumbnail(thumbnail, scaled, identity);
  return scaled;
}

} // namespace nimbrel
