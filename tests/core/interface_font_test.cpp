#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace nimbrel {
namespace {

QImage rendered(const QString &text) {
  QLabel label(text);
  label.adjustSize();
  return label.grab().toImage();
}

// Characters without a font all draw as the same empty box; real glyphs differ.
TEST(InterfaceFont, TraditionalChineseTextDrawsAsGlyphs) {
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::TraditionalChinese).isEmpty());
  const QImage insert = rendered(QStringLiteral("插"));
  const QImage card = rendered(QStringLiteral("卡"));
  ASSERT_EQ(insert.size(), card.size());
  EXPECT_NE(insert, card);
}

} // namespace
} // namespace nimbrel
