// One import of 200 selected sound effects by the window (a stand-in for the Resolve
// side answering through the bridge files, real media files, no ffmpeg on the search
// path so no waveform is drawn), against the least the import must do: copy the same
// files into the managed audio folder the same durable way and save the resulting
// store once. The counter "ratio" is the import's time in units of that baseline.
#include <chrono>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tests/workflow/fake_backend.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int EFFECTS = 200;
constexpr size_t EFFECT_BYTES = 96 * 1024;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What Resolve reports of one selected audio item.
Json audio_item(const fs::path &file, int i) {
  const std::string n = std::to_string(i);
  return {{"clip_uid", "clip-" + n},
          {"name", "Whoosh 音效 " + n},
          {"file_path", path_to_text(file)},
          {"fps", 24.0},
          {"mark_in_out", {{"audio", {{"in", 2}, {"out", 40}}}}},
          {"properties", {{"Frames", "84"}, {"Duration", "00:00:03:12"}, {"Audio Ch", 2}}}};
}

void set_environment(const char *name, const std::string &value) { qputenv(name, QByteArray::fromStdString(value)); }

// The bridge and log folders under `root`, and a search path without ffmpeg; set
// before the stand-in for the Resolve side writes its state.
struct BenchEnvironment {
  explicit BenchEnvironment(const std::string &root) {
    set_environment("LOCALAPPDATA", root + "/bridge");
    set_environment("TESSORA_TRIAL_TEST_DIR", root + "/log");
    set_environment("PATH", root + "/no_tools");
  }
};

class ImportBench {
public:
  ImportBench() {
    fs::create_directories(media());
    Json audio = Json::array();
    for (int i = 0; i < EFFECTS; ++i) {
      const fs::path file = media() / ("whoosh_" + std::to_string(i) + ".wav");
      write_file_atomically(file, std::string(EFFECT_BYTES, static_cast<char>('a' + i % 26)) + std::to_string(i));
      audio.push_back(audio_item(file, i));
    }
    result_ = Json{{"audio", audio}, {"errors", Json::array()}, {"selected_count", EFFECTS}};
  }

  // The window's import into a fresh data folder.
  double import_once() {
    use_data_folder("import_" + std::to_string(++runs_));
    MainWindow window;
    QCoreApplication::processEvents();
    resolve_.reply("get_selected_audio", result_);
    const auto start = Clock::now();
    window.import_selected_sfx();
    const double seconds = seconds_since(start);
    last_store_ = window.store;
    return seconds;
  }

  // The same files copied where the import puts them, and the same store saved once.
  double baseline_once() {
    use_data_folder("baseline_" + std::to_string(runs_));
    const auto start = Clock::now();
    for (const Json &item : result_["audio"]) {
      const fs::path source = path_from_text(item["file_path"].get<std::string>());
      copy_file_atomically(source, audio_source_dir() / (audio_cache_token(source) + ".wav"));
    }
    save_local_store(last_store_);
    return seconds_since(start);
  }

  size_t imported() const { return last_store_.value("sfx", Json::array()).size(); }

private:
  std::string root() const { return folder_.path().toStdString(); }
  fs::path media() const { return path_from_text(root()) / "media"; }
  void use_data_folder(const std::string &name) {
    set_environment("TESSORA_TRIAL_DATA_DIR", root() + "/" + name);
    ensure_portable_data_layout();
  }

  QTemporaryDir folder_;
  BenchEnvironment environment_{root()};
  Json result_;
  Json last_store_;
  int runs_ = 0; // every run gets folders of its own, across repetitions too
  testing::FakeBackend resolve_;
};

void sfx_import_200(benchmark::State &state, ImportBench &bench) {
  double import_total = 0, baseline_total = 0;
  for (auto _ : state) {
    const double import_seconds = bench.import_once();
    const double baseline_seconds = bench.baseline_once();
    state.SetIterationTime(import_seconds);
    import_total += import_seconds;
    baseline_total += baseline_seconds;
    if (bench.imported() != EFFECTS)
      state.SkipWithError("the import did not bring every effect");
  }
  state.counters["baseline_ms"] = 1000 * baseline_total / static_cast<double>(state.iterations());
  state.counters["ratio"] = import_total / baseline_total;
}

} // namespace
} // namespace nimbrel

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  nimbrel::ImportBench bench;
  benchmark::RegisterBenchmark("sfx_import_200",
                               [&bench](benchmark::State &state) { nimbrel::sfx_import_200(state, bench); })
      ->UseManualTime()
      ->Iterations(5)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
