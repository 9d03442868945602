// Our JSON writer against nlohmann's own dump, on a store document of 2,000 records
// (1,000 title cards and 1,000 sound effects).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "trial_free_app/common/json_text.h"

namespace {
using nimbrel::Json;

// Makes 32 hex digits that depend on i alone, so every run writes the same document. The unsigned
// arithmetic wraps modulo 2^32 by definition. For i = 0, v goes 0, 12345, 3554416254, and the id
// starts "00c".
std::string hex_id(int i) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string id(32, '0');
  uint32_t v = static_cast<uint32_t>(i) * 2654435761u;
  for (char &digit : id) {
    // Takes bits 16 to 19, since the lowest bits of a generator modulo a power of two repeat after
    // a few steps.
    digit = digits[(v >> 16) & 15];
    v = v * 1103515245u + 12345u;
  }
  return id;
}

// Each inner pair starts with a string, so nlohmann builds an object from the list and not an
// array. The Chinese text and the backslashes give the writers multi-byte characters to pass and
// characters to escape.
Json card(int i) {
  const std::string folder = "C:\\Nimbrel Free\\card_imports\\20260305_140709_" + hex_id(i).substr(0, 8);
  return {{"name", "標題字卡 " + std::to_string(i)},
          {"clip_uid", hex_id(i + 7)},
          {"clip_type", "Text+"},
          {"drt_path", folder + "\\字卡_" + std::to_string(i) + ".drt"},
          {"still_path", folder + "\\字卡_" + std::to_string(i) + ".png"},
          {"style_only", false},
          {"animation_stripped", true},
          {"asset_kind", "text_plus"},
          {"id", hex_id(i)},
          {"preview_path", folder + "\\字卡_" + std::to_string(i) + ".png"}};
}

// The quotes in the name must be escaped wherever it recurs, here in three values. The nested
// objects, integers and fractions exercise deeper indentation and number formatting, which the
// cards lack.
Json sound_effect(int i) {
  const std::string name = "音效 \"hit\" " + std::to_string(i) + ".wav";
  return {{"name", name},
          {"clip_uid", hex_id(i + 13)},
          {"file_path", "D:\\Sounds\\" + name},
          {"fps", 23.976},
          {"duration", "00:00:03:12"},
          {"mark_in_out", {{"audio", {{"in", 12}, {"out", 80}}}}},
          {"properties", {{"Sample Rate", "48000"}, {"Audio Ch", "2"}, {"Frames", 84 + i}}},
          {"id", hex_id(i)},
          {"asset_kind", "sfx"},
          {"volume_db", -6.0 + 0.1 * (i % 40)},
          {"mark_range", {{"startFrame", 12}, {"endFrame", 80}, {"type", "audio"}, {"fps", 23.976}}},
          {"mark_fps", 23.976},
          {"original_file_path", "D:\\Sounds\\" + name},
          {"managed_file_path", "C:\\Nimbrel Free\\audio_sources\\" + hex_id(i).substr(0, 24) + ".wav"},
          {"waveform_preview_path",
           "C:\\Nimbrel Free\\preview_cache\\waveforms\\" + hex_id(i).substr(0, 24) + "_320x96.png"}};
}

// The static local is built once, on the first call; later calls return the same object, so all
// the writers are timed on identical input.
const Json &store_document() {
  static const Json store = [] {
    Json cards = Json::array(), effects = Json::array();
    for (int i = 0; i < 1000; ++i) {
      cards.push_back(card(i));
      effects.push_back(sound_effect(i));
    }
    return Json{{"cards", cards},
                {"sfx", effects},
                {"insert_video_track", 2},
                {"insert_audio_track", 1},
                {"shortcut_insert_timeline", "Ctrl+Alt+1"},
                {"ui_language", "zh-TW"}};
  }();
  return store;
}

// Times one way of writing the whole store document to text.
template <class Write> void measure(benchmark::State &state, Write write) {
  // Keeps the length of the last text, which stands for every iteration because the document does
  // not change.
  size_t size = 0;
  for (auto _ : state) {
    const auto text = write(store_document());
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // The throughput counts the bytes each writer itself produced, so writers that lay the text out
  // differently are compared by their own output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void OurPrettyWriter(benchmark::State &state) {
  measure(state, [](const Json &document) { return nimbrel::json_pretty(document, "\n"); });
}
// Into one buffer kept from one iteration to the next, as a store save keeps it.
void OurPrettyWriterIntoReusedBuffer(benchmark::State &state) {
  // Lives outside the lambda so that its allocation can outlast one iteration.
  std::string text;
  measure(state, [&](const Json &document) {
    nimbrel::write_json_pretty(document, "\n", text);
    // Returning the string itself would copy the whole text within the timed loop. The view stays
    // valid until the next write into the buffer.
    return std::string_view(text);
  });
}
void NlohmannPrettyDump(benchmark::State &state) {
  measure(state, [](const Json &document) { return document.dump(2); });
}
void OurCompactWriter(benchmark::State &state) { measure(state, &nimbrel::json_compact); }
void NlohmannCompactDump(benchmark::State &state) {
  measure(state, [](const Json &document) { return document.dump(); });
}

BENCHMARK(OurPrettyWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(OurPrettyWriterIntoReusedBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannPrettyDump)->Unit(benchmark::kMillisecond);
BENCHMARK(OurCompactWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannCompactDump)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it must stand outside the namespaces.
BENCHMARK_MAIN();
