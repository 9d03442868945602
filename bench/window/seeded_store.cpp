/*
 * Fills the data folders with a store of title cards and sound effects in which each record points
 * to files of its own on disk. One still is painted and one short tone is made with ffmpeg, a
 * waveform picture is rendered from the tone, and these three are then copied under a new name for
 * each record. The finished document is both saved as the local store and returned, so a caller
 * knows what a later load should find. Failing to make the still or the tone ends in an exception
 * before anything is saved.
 */
#include "bench/window/seeded_store.h"

#include <stdexcept>
#include <string>

#include <QImage>
#include <QPainter>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/ffmpeg_runner.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/store/waveform_preview.h"

namespace nimbrel::bench {
namespace fs = std::filesystem;
namespace {

fs::path title_still(const fs::path &folder) {
  QImage image(640, 360, QImage::Format_RGB32);
  image.fill(QColor(16, 16, 16));
  QPainter painter(&image);
  // Centred: (640 - 240) / 2 = 200 and (360 - 80) / 2 = 140.
  painter.fillRect(200, 140, 240, 80, QColor(58, 110, 165));
  // Painting must be finished before the image is saved.
  painter.end();
  const fs::path path = folder / "still.png";
  if (!image.save(path_to_qstring(path)))
    throw std::runtime_error("cannot save the title still");
  return path;
}

fs::path tone(const fs::path &folder) {
  const fs::path path = folder / "tone.wav";
  const auto ffmpeg = bundled_ffmpeg_path();
  const auto run =
      ffmpeg ? run_ffmpeg({ffmpeg->string(), "-v", "error", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=0.3", "-ac", "2", "-acodec", "pcm_s16le", path.string()},
                          60)
             : std::nullopt;
  // An empty `run` covers a missing ffmpeg as well as a run that gave no result.
  if (!run || run->exit_code != 0)
    throw std::runtime_error("the benchmark needs ffmpeg");
  return path;
}

} // namespace

// Counts of 0 are allowed and give empty lists, but the tone is made even then, so ffmpeg is
// needed in any case.
Json seeded_store(int cards, int effects) {
  // Comes first, because files are written below into the audio and waveform folders without
  // creating them here.
  ensure_portable_data_layout();
  const fs::path imports = card_import_dir() / "seed";
  fs::create_directories(imports);
  const fs::path still = title_still(imports);
  const fs::path sound = tone(audio_source_dir());
  const fs::path waveform = *render_sfx_waveform_preview(sound);

  Json store = default_store();
  for (int index = 0; index < cards; ++index) {
    const fs::path copy = imports / ("card_" + std::to_string(index) + ".png");
    // Overwriting lets a second call reuse the same folders; copy_file would otherwise throw on
    // the existing name.
    fs::copy_file(still, copy, fs::copy_options::overwrite_existing);
    store["cards"].push_back({{"name", "字卡 " + std::to_string(index)},
                              {"clip_uid", "card-" + std::to_string(index)},
                              {"style_only", true},
                              {"animation_stripped", true},
                              {"id", "c" + std::to_string(index)},
                              {"preview_path", path_to_text(copy)}});
  }
  for (int index = 0; index < effects; ++index) {
    const std::string name = "sfx_" + std::to_string(index);
    const fs::path copy = audio_source_dir() / (name + ".wav");
    const fs::path picture = waveform_cache_dir() / (name + ".png");
    fs::copy_file(sound, copy, fs::copy_options::overwrite_existing);
    fs::copy_file(waveform, picture, fs::copy_options::overwrite_existing);
    // The tone lasts 0.3 s, or 7.2 frames at 24 per second, so the marks from 0 to 6 lie inside
    // it.
    store["sfx"].push_back({{"name", "音效 " + std::to_string(index)},
                            {"id", name},
                            {"asset_kind", "sfx"},
                            {"volume_db", -6.0},
                            {"mark_range", {{"startFrame", 0}, {"endFrame", 6}, {"type", "audio"}, {"fps", 24.0}}},
                            {"original_file_path", path_to_text(copy)},
                            {"managed_file_path", path_to_text(copy)},
                            {"file_path", path_to_text(copy)},
                            {"waveform_preview_path", path_to_text(picture)}});
  }
  save_local_store(store);
  return store;
}

} // namespace nimbrel::bench
