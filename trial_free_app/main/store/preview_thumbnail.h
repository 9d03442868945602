#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QImage>
#include <QSize>

#include "trial_free_app/common/paths.h"

// Small copies of the preview and waveform pictures at the size a grid cell shows
// them, so that a start does not decode every full-size picture again. They are kept
// in the data folder's thumbnail folder, never beside the pictures.
namespace nimbrel {

// Where the copy of `picture` is kept: thumbnail_cache_dir() / "<24 hex digits>.png",
// the digits the start of the SHA-256 of the picture's canonical path. One file per
// picture, whatever the cell size. Nullopt when the path cannot be made canonical.
std::optional<std::filesystem::path> thumbnail_path(const std::filesystem::path &picture);

// The picture as a cell of `box` shows it: a picture larger than the box scaled
// smoothly to the largest size of its proportions that fits, a smaller one as it is.
// A larger picture is read from its thumbnail when that was made for this box from
// the picture as it is now (its FileIdentity, which the thumbnail records); otherwise
// it is decoded and scaled, and the result replaces the thumbnail whole, unless the
// picture lies in one of `read_only_folders`, which get no thumbnail. A null image
// when the picture cannot be read; a thumbnail that cannot be written only means that
// the picture is decoded again next time.
QImage fitted_picture(const std::filesystem::path &picture, QSize box,
                      const std::vector<CanonicalFolder> &read_only_folders);

} // namespace nimbrel
