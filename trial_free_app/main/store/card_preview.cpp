/*
 * Finds the image file to show for a record and, for cards marked `style_only`, makes a cropped
 * copy beside the still. readable_card_preview_path decides whether a still may be cropped at all;
 * make_readable_preview then reuses a fresh copy or decodes, cuts and writes a new one. The
 * helpers below it report trouble by throwing, and the one catch at the end turns that into a
 * logged event and the uncropped still.
 */
#include "trial_free_app/main/store/card_preview.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/store/readable_crop.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

fs::path readable_preview_target(const fs::path &source) {
  fs::path name = source.stem();
  name += "_readable_v1.png";
  return source.parent_path() / name;
}

// Throws where the time cannot be read, so that is_fresh never compares a made-up value.
int64_t modified_ns(const fs::path &path) {
  const auto time = modification_time_ns(path);
  if (!time)
    throw FileSystemError::from_errno(path);
  return *time;
}

// Equal times count as fresh: with a still of time 200, a copy of 200 is reused and one of 199 is
// made again. The existence test runs first, so a missing copy leads to a new one and not to an
// exception.
bool is_fresh(const fs::path &target, const fs::path &source) {
  return is_existing_file(target) && modified_ns(target) >= modified_ns(source);
}

// The still with 8-bit channels, not premultiplied. The decoder's own 32-bit formats
// serve as they are; anything else becomes RGBA8888.
QImage decoded_still(const fs::path &source) {
  QImageReader reader(path_to_qstring(source));
  // Pixels are taken as stored, without applying an orientation tag, so the crop box refers to the
  // stored layout.
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull())
    throw InvalidDataError(reader.errorString().toStdString() + ": '" + path_to_text(source) + "'");
  const QImage::Format format = image.format();
  if (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 || format == QImage::Format_RGBA8888)
    return image;
  return image.convertToFormat(QImage::Format_RGBA8888);
}

void write_png(const QImage &image, const fs::path &target) {
  // The picture is encoded in memory first, so a failed encoding leaves an existing target
  // untouched.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(0); // the smallest file
  if (!writer.write(image))
    throw FileSystemError(writer.errorString().toStdString(), target);
  create_folders(target.parent_path());
  write_file_atomically(target, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

Json size_array(const QImage &image) { return Json::array({image.width(), image.height()}); }

// Cuts the still when it needs it and gives the path to show.
fs::path make_readable_preview(const fs::path &source, const fs::path &target) {
  if (is_fresh(target, source))
    return target;
  const QImage still = decoded_still(source);
  // No box means nothing to cut: the still itself is shown and no file is written.
  const auto crop = readable_crop_box(still);
  if (!crop)
    return source;
  // Right and bottom lie just outside the cut: a box of 10, 20, 110, 80 gives 100 by 60 pixels
  // from (10, 20).
  const QImage cut = still.copy(crop->left, crop->top, crop->right - crop->left, crop->bottom - crop->top)
                         .convertToFormat(QImage::Format_RGBA8888);
  write_png(cut, target);
  Json payload = Json::object();
  payload["source_path"] = event_text(path_to_text(source));
  payload["preview_path"] = event_text(path_to_text(target));
  payload["source_size"] = size_array(still);
  payload["crop_box"] = Json::array({crop->left, crop->top, crop->right, crop->bottom});
  payload["preview_size"] = size_array(cut);
  write_runtime_event("card_preview_crop_finished", payload);
  return target;
}

void record_failure(const fs::path &source, const std::exception &error) {
  Json payload = Json::object();
  payload["source_path"] = event_text(path_to_text(source));
  payload["exception_type"] = exception_type_name(error);
  payload["exception"] = event_text(error.what());
  write_runtime_event("card_preview_crop_failed", payload);
}

} // namespace

fs::path remap_preview_path(const Json &asset, bool waveform) {
  return remap_preview_path(asset, waveform, baseline_preview_root());
}

fs::path remap_preview_path(const Json &asset, bool waveform, const fs::path &baseline_folder) {
  const std::string text = text_form(member(asset, waveform ? "waveform_preview_path" : "preview_path"));
  const fs::path stored = path_from_text(text);
  if (!text.empty() && is_existing_file(stored))
    return stored;
  fs::path fallback = baseline_folder;
  if (waveform)
    fallback /= "waveforms";
  // Only the file name of the stored path is kept, so "old/place/a.png" becomes "a.png" in the
  // shipped folder, or in its "waveforms" sub-folder. Without a usable name the result is that
  // folder itself, so a caller cannot take it for an image file.
  const fs::path name = lexically_normal_path(text).filename();
  if (text.empty() || name.empty() || name == ".")
    return fallback;
  return fallback / name;
}

std::vector<fs::path> read_only_preview_folders(const fs::path &resource_folder, const fs::path &data_folder,
                                                const fs::path &baseline_folder) {
  std::vector<fs::path> folders{baseline_folder};
  // With resources in /app and data in /app/data, listing /app would bar the user's own stills
  // from being cropped, so only the shipped preview folder is listed.
  if (!lies_under(data_folder, resource_folder))
    folders.push_back(resource_folder);
  return folders;
}

fs::path readable_card_preview_path(const Json &card, const fs::path &source_path) {
  const std::vector<fs::path> folders =
      read_only_preview_folders(resource_root(), local_data_dir(), baseline_preview_root());
  return readable_card_preview_path(card, source_path, std::vector<CanonicalFolder>(folders.begin(), folders.end()));
}

fs::path readable_card_preview_path(const Json &card, const fs::path &source_path,
                                    const std::vector<CanonicalFolder> &read_only_folders) {
  if (!is_set(member(card, "style_only")) || !is_existing_file(source_path))
    return source_path;
  // Must come before the cropping, because the copy is written into the still's own folder.
  if (lies_in_any(source_path, read_only_folders))
    return source_path;
  try {
    return make_readable_preview(source_path, readable_preview_target(source_path));
  } catch (const std::exception &error) {
    // A failure costs only the crop: it is logged and the card keeps its uncropped picture.
    record_failure(source_path, error);
    return source_path;
  }
}

} // namespace nimbrel
