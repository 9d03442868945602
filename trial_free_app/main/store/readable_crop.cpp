#include "trial_free_app/main/store/readable_crop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace nimbrel {
namespace {

constexpr int CONTENT_THRESHOLD = 8;
constexpr int DILATION = 2; // a 5 x 5 maximum filter
constexpr int MIN_PADDING = 12;
constexpr double HORIZONTAL_PADDING = 0.14;
constexpr double VERTICAL_PADDING = 0.24;

using Rgb = std::array<int, 3>;

// Mean of two integers, ties to the even neighbour.
int even_mean(int a, int b) {
  const int sum = a + b;
  const int half = sum / 2;
  return (sum % 2 == 0 || half % 2 == 0) ? half : half + 1;
}

Rgb background_colour(const QImage &rgba) {
  const int w = rgba.width() - 1, h = rgba.height() - 1;
  const uchar *corners[] = {rgba.constScanLine(0), rgba.constScanLine(0) + 4 * w, rgba.constScanLine(h),
                            rgba.constScanLine(h) + 4 * w};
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

class ContentTest {
public:
  ContentTest(const QImage &rgba, Rgb background) : image_(rgba), background_(background) {}

  bool at(const uchar *pixel) const {
    return std::abs(pixel[0] - background_[0]) >= CONTENT_THRESHOLD ||
           std::abs(pixel[1] - background_[1]) >= CONTENT_THRESHOLD ||
           std::abs(pixel[2] - background_[2]) >= CONTENT_THRESHOLD;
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
  const QImage &image_;
  Rgb background_;
};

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

std::optional<CropBox> readable_crop_box(const QImage &rgba) {
  const int width = rgba.width(), height = rgba.height();
  if (width < 2 || height < 2)
    return std::nullopt;
  const auto content = content_box(rgba, ContentTest(rgba, background_colour(rgba)));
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
