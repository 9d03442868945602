#include "trial_free_app/main/store/readable_crop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <QSysInfo>

namespace nimbrel {
namespace {

constexpr int CONTENT_THRESHOLD = 8;
constexpr int DILATION = 2; // a 5 x 5 maximum filter
constexpr int MIN_PADDING = 12;
constexpr double HORIZONTAL_PADDING = 0.14;
constexpr double VERTICAL_PADDING = 0.24;

using Rgb = std::array<int, 3>;

// Byte offsets of red, green and blue within one 4-byte pixel.
struct ChannelOffsets {
  int red, green, blue;
};

ChannelOffsets channel_offsets(QImage::Format format) {
  if (format == QImage::Format_RGBA8888)
    return {0, 1, 2};
  // ARGB32 and RGB32 hold one native-endian 0xAARRGGBB word per pixel.
  return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ChannelOffsets{2, 1, 0} : ChannelOffsets{1, 2, 3};
}

// Mean of two integers, ties to the even neighbour.
int even_mean(int a, int b) {
  const int sum = a + b;
  const int half = sum / 2;
  return (sum % 2 == 0 || half % 2 == 0) ? half : half + 1;
}

class ContentTest {
public:
  explicit ContentTest(const QImage &image) : image_(image), offsets_(channel_offsets(image.format())) {
    const Rgb background = background_colour();
    for (int channel = 0; channel < 3; ++channel)
      for (int value = 0; value < 256; ++value)
        differs_[channel][value] = std::abs(value - background[channel]) >= CONTENT_THRESHOLD;
  }

  // First column in [from, to) of row y holding content, or `to`.
  int first_in_row(int y, int from, int to) const {
    const uchar *row = image_.constScanLine(y);
    for (int x = from; x < to; ++x)
      if (at(row + 4 * x))
        return x;
    return to;
  }

  // Last column in [from, to) of row y holding content, or from - 1.
  int last_in_row(int y, int from, int to) const {
    const uchar *row = image_.constScanLine(y);
    for (int x = to - 1; x >= from; --x)
      if (at(row + 4 * x))
        return x;
    return from - 1;
  }

private:
  Rgb colour(const uchar *pixel) const { return {pixel[offsets_.red], pixel[offsets_.green], pixel[offsets_.blue]}; }

  bool at(const uchar *pixel) const {
    return differs_[0][pixel[offsets_.red]] | differs_[1][pixel[offsets_.green]] | differs_[2][pixel[offsets_.blue]];
  }

  // Per channel, the mean of the middle two of the four corner values.
  Rgb background_colour() const {
    const int right = 4 * (image_.width() - 1), bottom = image_.height() - 1;
    const Rgb corners[] = {colour(image_.constScanLine(0)), colour(image_.constScanLine(0) + right),
                           colour(image_.constScanLine(bottom)), colour(image_.constScanLine(bottom) + right)};
    Rgb background{};
    for (int channel = 0; channel < 3; ++channel) {
      std::array<int, 4> values{};
      for (int i = 0; i < 4; ++i)
        values[i] = corners[i][channel];
      std::sort(values.begin(), values.end());
      background[channel] = even_mean(values[1], values[2]);
    }
    return background;
  }

  const QImage &image_;
  ChannelOffsets offsets_;
  bool differs_[3][256] = {}; // per channel: is this value 8 or more from the background?
};

bool is_four_byte_rgb(QImage::Format format) {
  return format == QImage::Format_RGBA8888 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB32;
}

// The bounding box of the content pixels, right and bottom exclusive.
std::optional<CropBox> content_box(const QImage &rgba, const ContentTest &content) {
  const int width = rgba.width(), height = rgba.height();
  const auto row_has_content = [&](int y) { return content.first_in_row(y, 0, width) < width; };
  int top = 0;
  while (top < height && !row_has_content(top))
    ++top;
  if (top == height)
    return std::nullopt;
  int bottom = height;
  while (!row_has_content(bottom - 1))
    --bottom;
  CropBox box{width, top, 0, bottom};
  for (int y = top; y < bottom; ++y) {
    box.left = content.first_in_row(y, 0, box.left);
    box.right = content.last_in_row(y, box.right, width) + 1;
  }
  return box;
}

int padding(int extent, double share) {
  return std::max(MIN_PADDING, static_cast<int>(std::nearbyint(extent * share)));
}

} // namespace

std::optional<CropBox> readable_crop_box(const QImage &still) {
  const QImage image = is_four_byte_rgb(still.format()) ? still : still.convertToFormat(QImage::Format_RGBA8888);
  const int width = image.width(), height = image.height();
  if (width < 2 || height < 2)
    return std::nullopt;
  const auto content = content_box(image, ContentTest(image));
  if (!content)
    return std::nullopt;
  const CropBox grown{std::max(0, content->left - DILATION), std::max(0, content->top - DILATION),
                      std::min(width, content->right + DILATION), std::min(height, content->bottom + DILATION)};
  const int horizontal = padding(std::max(1, grown.right - grown.left), HORIZONTAL_PADDING);
  const int vertical = padding(std::max(1, grown.bottom - grown.top), VERTICAL_PADDING);
  const CropBox crop{std::max(0, grown.left - horizontal), std::max(0, grown.top - vertical),
                     std::min(width, grown.right + horizontal), std::min(height, grown.bottom + vertical)};
  if (crop == CropBox{0, 0, width, height})
    return std::nullopt;
  return crop;
}

} // namespace nimbrel
