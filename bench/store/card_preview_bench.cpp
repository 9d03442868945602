// The readable preview of a 1920 x 1080 title still, against decoding that still.
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "trial_free_app/main/store/card_preview.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// A line of title text over black, or over a faint vignette (a soft gradient that
// still counts as background), saved as PNG.
fs::path title_still(const QTemporaryDir &folder, bool vignette) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 0, 1080);
  gradient.setColorAt(0, QColor(18, 18, 22));
  gradient.setColorAt(1, vignette ? QColor(24, 22, 30) : QColor(18, 18, 22));
  painter.fillRect(image.rect(), gradient);
  QFont font;
  font.setPixelSize(96);
  painter.setFont(font);
  painter.setPen(QColor(245, 240, 230));
  painter.drawText(QRect(0, 380, 1920, 320), Qt::AlignCenter, "Chapter One  第一章");
  painter.end();
  const fs::path path = fs::path(folder.path().toStdString()) / "still.png";
  image.save(QString::fromStdString(path.string()), "PNG");
  return path;
}

void DecodeStill(benchmark::State &state) {
  QTemporaryDir folder;
  const QString path = QString::fromStdString(title_still(folder, state.range(0) != 0).string());
  for (auto _ : state) {
    QImageReader reader(path);
    benchmark::DoNotOptimize(reader.read());
  }
}
BENCHMARK(DecodeStill)->ArgName("vignette")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ReadableCardPreview(benchmark::State &state) {
  QTemporaryDir folder;
  const fs::path still = title_still(folder, state.range(0) != 0);
  const Json card = {{"style_only", true}};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(still.parent_path() / "still_readable_v1.png");
    state.ResumeTiming();
    benchmark::DoNotOptimize(readable_card_preview_path(card, still, {}));
  }
}
BENCHMARK(ReadableCardPreview)->ArgName("vignette")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nimbrel
