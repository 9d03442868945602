/*
 * Fills the current data folder with a store and the picture and sound files its records point to.
 * A few stills, sounds and waveforms are drawn or rendered first; the records then take turns with
 * them, each getting file copies under its own name. The store is saved last, when the files it
 * names are in place. A failed still, sound or waveform throws before that save.
 */
#include "bench/window/seeded_store.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/ffmpeg_runner.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/waveform_preview.h"

namespace nimbrel::bench {
namespace fs = std::filesystem;
namespace {

// How many distinct stills and sounds the records share.
constexpr int VARIANTS = 4;

// A title still as exported from the editor: a dark frame with one styled title in
// its middle, whose readable cut is about 312 x 124.
fs::path title_still(const fs::path &folder, int variant) {
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor(16, 16, 16));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Centred in the frame: 200 + 240 + 200 = 640 across and 140 + 80 + 140 = 360 down.
  const QRect box(200, 140, 240, 80);
  QLinearGradient gradient(box.topLeft(), box.bottomRight());
  // The hue moves 60 degrees per variant and wraps at 360: variant 3 runs from 380 % 360 = 20 to
  // 410 % 360 = 50.
  gradient.setColorAt(0, QColor::fromHsv((60 * variant + 200) % 360, 160, 200));
  gradient.setColorAt(1, QColor::fromHsv((60 * variant + 230) % 360, 200, 120));
  painter.setBrush(gradient);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(box, 12, 12);
  QFont font;
  font.setPixelSize(40);
  font.setBold(true);
  painter.setFont(font);
  // The box was drawn with no pen to leave it without an outline; text is drawn with the pen, so
  // one is set again.
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, QStringLiteral("標題 %1").arg(variant + 1));
  painter.end();
  const fs::path path = folder / ("still_" + std::to_string(variant) + ".png");
  if (!image.save(path_to_qstring(path)))
    throw std::runtime_error("cannot save a title still");
  return path;
}

// A 0.3 s stereo sound of its own kind for each variant, made by ffmpeg.
fs::path sound(const fs::path &folder, int variant) {
  // Indexed by variant, so it needs one source for each of the VARIANTS.
  static const char *const sources[VARIANTS] = {
      "sine=frequency=440:duration=0.3", "anoisesrc=duration=0.3:color=pink:amplitude=0.6",
      "aevalsrc=0.8*sin(2*PI*(200+3000*t)*t):duration=0.3", "aevalsrc=exp(-12*t)*sin(2*PI*90*t):duration=0.3"};
  const fs::path path = folder / ("seed_" + std::to_string(variant) + ".wav");
  const auto ffmpeg = bundled_ffmpeg_path();
  const auto run = ffmpeg ? run_ffmpeg({ffmpeg->string(), "-v", "error", "-y", "-f", "lavfi", "-i", sources[variant],
                                        "-ac", "2", "-ar", "48000", "-acodec", "pcm_s16le", path.string()},
                                       60)
                          : std::nullopt;
  // An ffmpeg that was not found, a run that gave no result and a non-zero exit code all end here.
  if (!run || run->exit_code != 0)
    throw std::runtime_error("the benchmark needs ffmpeg");
  return path;
}

Json card_record(int index, const fs::path &preview) {
  return {{"name", "字卡 " + std::to_string(index)},
          {"clip_uid", "card-" + std::to_string(index)},
          {"style_only", true},
          {"animation_stripped", true},
          {"id", "c" + std::to_string(index)},
          {"preview_path", path_to_text(preview)}};
}

// The mark range ends at frame 6 of 24 a second, 0.25 s, which lies within the 0.3 s sounds. The
// original and managed paths name the same file, the record's own copy.
Json sfx_record(const std::string &name, int index, const fs::path &file, const fs::path &waveform) {
  return {{"name", "音效 " + std::to_string(index)},
          {"id", name},
          {"asset_kind", "sfx"},
          {"volume_db", -6.0},
          {"mark_range", {{"startFrame", 0}, {"endFrame", 6}, {"type", "audio"}, {"fps", 24.0}}},
          {"original_file_path", path_to_text(file)},
          {"managed_file_path", path_to_text(file)},
          {"file_path", path_to_text(file)},
          {"waveform_preview_path", path_to_text(waveform)}};
}

} // namespace

Json seeded_store(int cards, int effects) {
  ensure_portable_data_layout();
  const fs::path imports = card_import_dir() / "seed";
  const fs::path seeds = local_data_dir() / "seed";
  fs::create_directories(imports);
  fs::create_directories(seeds);
  std::vector<fs::path> stills, sounds, waveforms;
  // Runs in full even for zero cards and effects, so ffmpeg is needed for an empty store too.
  for (int variant = 0; variant < VARIANTS; ++variant) {
    stills.push_back(title_still(seeds, variant));
    sounds.push_back(sound(audio_source_dir(), variant)); // a managed copy already
    const auto waveform = render_sfx_waveform_preview(sounds.back());
    if (!waveform)
      throw std::runtime_error("ffmpeg made no waveform picture");
    waveforms.push_back(*waveform);
  }
  Json store = default_store();
  for (int index = 0; index < cards; ++index) {
    const fs::path copy = imports / ("card_" + std::to_string(index) + ".png");
    // Record 5 gets still 5 % 4 = 1. Overwriting lets the same folder be seeded again without
    // copy_file failing on files already there.
    fs::copy_file(stills[index % VARIANTS], copy, fs::copy_options::overwrite_existing);
    store["cards"].push_back(card_record(index, copy));
  }
  for (int index = 0; index < effects; ++index) {
    // One name serves as the record's id and as the stem of its sound and its picture: sfx_7,
    // sfx_7.wav and sfx_7.png.
    const std::string name = "sfx_" + std::to_string(index);
    const fs::path copy = audio_source_dir() / (name + ".wav");
    const fs::path picture = waveform_cache_dir() / (name + ".png");
    fs::copy_file(sounds[index % VARIANTS], copy, fs::copy_options::overwrite_existing);
    fs::copy_file(waveforms[index % VARIANTS], picture, fs::copy_options::overwrite_existing);
    store["sfx"].push_back(sfx_record(name, index, copy, picture));
  }
  save_local_store(store);
  return store;
}

} // namespace nimbrel::bench
