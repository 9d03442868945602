#pragma once

#include <optional>

#include <QImage>

namespace nimbrel {

// Left, top, right and bottom (the last two exclusive) of the part of a still to keep.
struct CropBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const CropBox &other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};

// The box around what differs from a title still's background, with margins. The
// still's 8-bit colour channels are read as they are, never premultiplied, and alpha
// is ignored: Format_RGBA8888, ARGB32 and RGB32 are read in place, any other format is
// converted to Format_RGBA8888 first. The background is, per channel, the mean of the
// middle two of the four corner values; a pixel is content when a channel differs
// from it by 8 or more; the content's box grows by 2 on each side (a 5 x 5 maximum
// filter), then by 14% of its width and 24% of its height, at least 12 pixels each.
// nullopt when the image is narrower or lower than 2 pixels, has no content, or the
// box covers the whole image.
std::optional<CropBox> readable_crop_box(const QImage &still);

} // namespace nimbrel
