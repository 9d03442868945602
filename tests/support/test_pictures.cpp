/*
 * Draws a picture with fixed geometry in a colour the test chooses.
 */
#include "tests/support/test_pictures.h"

#include <QPainter>

namespace nimbrel::testing {

QImage title_still(QColor color) {
  QImage image(312, 124, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(4.5, 8.5, 300, 100), 20, 20);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, "開場");
  return image;
}

} // namespace nimbrel::testing
