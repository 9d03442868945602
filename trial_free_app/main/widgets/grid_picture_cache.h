#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include "trial_free_app/common/paths.h"

// The pictures the asset grids paint, decoded when a cell first needs one.
namespace nimbrel {

// How many bytes of decoded pictures the grids keep in memory at most; the least
// recently used go first.
inline constexpr qsizetype GRID_PICTURE_CACHE_BYTES = 24 * 1024 * 1024;

// fitted_picture(picture, box, read_only_folders) as a pixmap, kept in memory while it
// is recently used and the picture on disk does not change.
QPixmap grid_picture(const std::filesystem::path &picture, QSize box,
                     const std::vector<CanonicalFolder> &read_only_folders);

// The icon of a picture whose header gave `full_size`: it gives grid_picture for the
// size it is asked for, so nothing is decoded before a cell paints it.
QIcon lazy_picture_icon(const std::filesystem::path &picture, QSize full_size,
                        std::shared_ptr<const std::vector<CanonicalFolder>> read_only_folders);

} // namespace nimbrel
