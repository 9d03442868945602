// save_local_store and load_local_store of a large store, against one plain
// serialize-and-write and one parse of the same document.
#include <fstream>

#include <benchmark/benchmark.h>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {

Json card(int i) {
  const std::string n = std::to_string(i);
  return {{"id", "3f2b8c1e9d7a4b6c8e0f1a2b3c4d" + n},
          {"name", "片頭字卡 Title " + n},
          {"clip_uid", "a1b2c3d4-" + n},
          {"clip_type", "Fusion Title"},
          {"asset_kind", "text_plus"},
          {"style_only", true},
          {"animation_stripped", true},
          {"drt_path", "/Users/editor/Nimbrel Free/card_imports/20240501_101500_ab12cd34/card_" + n + ".drt"},
          {"still_path", "/Users/editor/Nimbrel Free/card_imports/20240501_101500_ab12cd34/card_" + n + ".png"},
          {"preview_path", "/Users/editor/Nimbrel Free/card_imports/20240501_101500_ab12cd34/card_" + n + ".png"},
          {"width", 1920},
          {"height", 1080},
          {"duration_frames", 120}};
}

Json effect(int i) {
  const std::string n = std::to_string(i);
  Json properties = {{"Duration", "00:00:03:12"},
                     {"Frames", 84},
                     {"FPS", 24.0},
                     {"Audio Ch", 2},
                     {"Sample Rate", 48000},
                     {"Bit Depth", 24},
                     {"Audio Codec", "Linear PCM"},
                     {"Type", "Audio"},
                     {"Clip Color", "Orange"},
                     {"Comments", "打擊音效 " + n},
                     {"Start TC", "00:00:00:00"},
                     {"End TC", "00:00:03:12"}};
  return {{"id", "c0ffee00" + n},
          {"name", "Whoosh 音效 " + n},
          {"clip_uid", "c0ffee00" + n},
          {"file_path", "/Users/editor/Nimbrel Free/audio_sources/" + n + "9e1f2a3b4c5d6e7f8a9b0c.wav"},
          {"original_file_path", "/Volumes/Media/SFX Library/Impacts/whoosh_" + n + ".wav"},
          {"managed_file_path", "/Users/editor/Nimbrel Free/audio_sources/" + n + "9e1f2a3b4c5d6e7f8a9b0c.wav"},
          {"asset_kind", "sfx"},
          {"volume_db", -6.0},
          {"fps", 23.976},
          {"mark_in_out", {{"audio", {{"in", 12}, {"out", 59}}}}},
          {"mark_range", {{"startFrame", 12}, {"endFrame", 59}, {"type", "audio"}, {"fps", 23.976}}},
          {"mark_fps", 23.976},
          {"properties", properties},
          {"waveform_preview_path",
           "/Users/editor/Nimbrel Free/preview_cache/waveforms/" + n + "9e1f2a3b4c5d6e7f_320x96.png"}};
}

const Json &large_store() {
  static const Json store = [] {
    Json document = default_store();
    for (int i = 0; i < 2000; ++i) {
      document["cards"].push_back(card(i));
      document["sfx"].push_back(effect(i));
    }
    return document;
  }();
  return store;
}

void SaveLocalStore(benchmark::State &state) {
  save_local_store(large_store());
  for (auto _ : state)
    save_local_store(large_store());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json_pretty(large_store()).size()));
}
BENCHMARK(SaveLocalStore)->Unit(benchmark::kMillisecond);

// The plain way: the text written once, flushed to disk.
void SerializeAndWriteSynced(benchmark::State &state) {
  create_folders(local_data_dir());
  const auto path = local_data_dir() / "plain_synced.json";
  for (auto _ : state)
    write_file_synced(path, json_pretty(large_store()));
}
BENCHMARK(SerializeAndWriteSynced)->Unit(benchmark::kMillisecond);

// The plainest way: the text written once, left to the page cache.
void SerializeAndWrite(benchmark::State &state) {
  create_folders(local_data_dir());
  const auto path = local_data_dir() / "plain.json";
  for (auto _ : state) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << json_pretty(large_store());
  }
}
BENCHMARK(SerializeAndWrite)->Unit(benchmark::kMillisecond);

void LoadLocalStore(benchmark::State &state) {
  save_local_store(large_store());
  for (auto _ : state)
    benchmark::DoNotOptimize(load_local_store());
}
BENCHMARK(LoadLocalStore)->Unit(benchmark::kMillisecond);

void ParseStoreText(benchmark::State &state) {
  const std::string text = json_pretty(large_store());
  for (auto _ : state)
    benchmark::DoNotOptimize(parse_json_text(text));
}
BENCHMARK(ParseStoreText)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nimbrel
