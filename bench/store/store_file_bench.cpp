// save_local_store and load_local_store of a large store, against one plain
// serialize-and-write and one parse of the same document; and, each as a ratio
// measured in one run, a load against an unordered parse of the same bytes and a
// save against one durable atomic replace of the same bytes.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/platform.h"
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

// A store of `assets` records, half title cards and half sound effects.
Json store_of(int assets) {
  Json document = default_store();
  for (int i = 0; i < assets; ++i)
    document[i % 2 == 0 ? "cards" : "sfx"].push_back(i % 2 == 0 ? card(i / 2) : effect(i / 2));
  return document;
}

const Json &large_store() {
  static const Json store = store_of(4000);
  return store;
}

using Clock = std::chrono::steady_clock;

template <class Action> double seconds_of(Action &&action) {
  const auto start = Clock::now();
  action();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `measured` and `reference` in turn each iteration and reports their mean times
// and the ratio of the two totals, so that both meet the same machine load.
template <class Measured, class Reference>
void report_ratio(benchmark::State &state, Measured &&measured, Reference &&reference) {
  double measured_total = 0.0;
  double reference_total = 0.0;
  for (auto _ : state) {
    measured_total += seconds_of(measured);
    reference_total += seconds_of(reference);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["measured_ms"] = 1000.0 * measured_total / runs;
  state.counters["reference_ms"] = 1000.0 * reference_total / runs;
  state.counters["ratio"] = measured_total / reference_total;
}

// load_local_store of a 10,000-asset store against nlohmann::json::parse (unordered)
// of the same bytes.
void LoadAgainstUnorderedParse(benchmark::State &state) {
  save_local_store(store_of(static_cast<int>(state.range(0))));
  const std::string text = read_file_bytes(local_store_path());
  report_ratio(
      state, [] { benchmark::DoNotOptimize(load_local_store()); },
      [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(LoadAgainstUnorderedParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// save_local_store against one durable atomic replace of the same bytes: write, flush,
// rename, flush the folder. Each iteration runs one of each in turn and takes their
// ratio; the counters give the least, the median and the greatest of these ratios, and
// the ratio of the totals.
void SaveAgainstDurableReplace(benchmark::State &state) {
  const Json store = store_of(static_cast<int>(state.range(0)));
  save_local_store(store);
  const std::string text = json_pretty(store);
  const auto plain = local_data_dir() / "plain_replace.json";
  std::vector<double> ratios;
  double measured_total = 0.0;
  double reference_total = 0.0;
  for (auto _ : state) {
    const double measured = seconds_of([&] { save_local_store(store); });
    const double reference = seconds_of([&] { write_file_atomically(plain, text); });
    ratios.push_back(measured / reference);
    measured_total += measured;
    reference_total += reference;
  }
  std::sort(ratios.begin(), ratios.end());
  const double runs = static_cast<double>(state.iterations());
  state.counters["measured_ms"] = 1000.0 * measured_total / runs;
  state.counters["reference_ms"] = 1000.0 * reference_total / runs;
  state.counters["ratio"] = measured_total / reference_total;
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(SaveAgainstDurableReplace)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writing the text of a 10,000-asset store alone, into a buffer reused from one
// iteration to the next as a save reuses it, against the same durable replace.
void FormatAgainstDurableReplace(benchmark::State &state) {
  const Json store = store_of(static_cast<int>(state.range(0)));
  create_folders(local_data_dir());
  std::string text = json_pretty(store);
  const auto plain = local_data_dir() / "plain_replace.json";
  std::string buffer;
  report_ratio(
      state, [&] { write_json_pretty(store, platform_newline(), buffer); },
      [&] { write_file_atomically(plain, text); });
}
BENCHMARK(FormatAgainstDurableReplace)->Arg(10000)->Unit(benchmark::kMillisecond);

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
