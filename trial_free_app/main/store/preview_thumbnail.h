#pragma once

#include <filesystem>
#include <vector>

#include <QImage>
#include <QSize>

#include "trial_free_app/common/paths.h"

// Small copies of the preview and waveform pictures at the size a grid cell shows
// them, so that a start does not decode every full-size picture again.
namespace nimbrel {

// Where the copy of `picture` fitted into `box` is kept: beside the picture, as
// "<picture's file name>.thumb-<width>x<height>.png".
std::filesystem::path thumbnail_path(const std::filesystem::path &picture, QSize box);

// The picture as a cell of `box` shows it: a picture larger than the box scaled
// smoothly to the largest size of its proportions that fits, a smaller one as it is.
// A larger picture is read from its thumbnail when that was made from the picture as
// it is now (the same byte size and modification time, which the thumbnail records);
// otherwise it is decoded and scaled, and the result replaces the thumbnail whole,
// unless the picture lies in one of `read_only_folders`, where nothing is written. A
// null image when the picture cannot be read; a thumbnail that cannot be written only
// means that the picture is decoded again next time.
QImage fitted_picture(const std::filesystem::path &picture, QSize box,
                      const std::vector<CanonicalFolder> &read_only_folders);

} // namespace nimbrel
