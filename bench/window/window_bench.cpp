// The start to a shown window over a seeded store, against a bare Qt program that
// shows and grabs a window of the same size; and one grid rebuild, against filling
// the same lists with the same icons and cards directly.
#include <memory>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QListWidgetItem>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench/window/seeded_store.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/app/program_entry.h"
#include "trial_free_app/main/core/process_arguments.h"
#include "trial_free_app/main/store/card_preview.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {

char program_name[] = "Ostrand";
char *program_arguments[] = {program_name, nullptr};

// Fresh data, log, bridge and script folders for one benchmark.
class Folders {
public:
  Folders() {
    for (const char *name : {"TESSORA_TRIAL_DATA_DIR", "TESSORA_TRIAL_TEST_DIR", "LOCALAPPDATA", "APPDATA", "HOME"})
      qputenv(name, (root_.path() + "/" + name).toUtf8());
  }

private:
  QTemporaryDir root_;
};

// The program's own start, its window grabbed once on the first turn of the loop,
// which then ends.
int start_to_shown_window() {
  StartupSteps steps = default_startup_steps();
  steps.make_window = [make = steps.make_window] {
    std::unique_ptr<QWidget> window = make();
    QTimer::singleShot(0, window.get(), [window = window.get()] {
      window->grab();
      QCoreApplication::quit();
    });
    return window;
  };
  return run_main(steps);
}

void BM_StartToWindowShown(benchmark::State &state) {
  Folders folders;
  set_process_arguments(1, program_arguments);
  {
    QApplication seeding(qt_argument_count(), qt_argument_vector());
    bench::seeded_store(200, 200);
  }
  start_to_shown_window(); // previews and waveforms cached from here on
  for (auto _ : state)
    benchmark::DoNotOptimize(start_to_shown_window());
}
BENCHMARK(BM_StartToWindowShown)->Unit(benchmark::kMillisecond);

void BM_BareQtShowAndGrab(benchmark::State &state) {
  for (auto _ : state) {
    int argc = 1;
    QApplication app(argc, program_arguments);
    QWidget window;
    window.resize(520, 720);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
      window.grab();
      QCoreApplication::quit();
    });
    benchmark::DoNotOptimize(QApplication::exec());
  }
}
BENCHMARK(BM_BareQtShowAndGrab)->Unit(benchmark::kMillisecond);

// One QApplication and a built window over `count` + `count` cached assets.
struct RebuildSetup {
  explicit RebuildSetup(int count) : app(argc, program_arguments) {
    store = bench::seeded_store(count, count);
    window = std::make_unique<MainWindow>();
  }
  int argc = 1;
  Folders folders;
  QApplication app;
  Json store;
  std::unique_ptr<MainWindow> window;
};

void BM_LoadBaselineAssets(benchmark::State &state) {
  RebuildSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state)
    setup.window->_load_baseline_assets();
}
// 500 + 500 for the rebuild ratio; 200 + 200 for the share of the start that the
// grids themselves take.
BENCHMARK(BM_LoadBaselineAssets)->Arg(500)->Arg(200)->Unit(benchmark::kMillisecond);

// The stills the grid shows for each card of `store`.
std::vector<QString> card_pictures(const Json &store) {
  std::vector<QString> pictures;
  for (const Json &card : store["cards"])
    pictures.push_back(path_to_qstring(readable_card_preview_path(card, remap_preview_path(card))));
  return pictures;
}

// The same items, icons and cards as a rebuild makes, put straight into the lists.
void fill_lists(QListWidget &card_list, QListWidget &sfx_list, const Json &store,
                const std::vector<QString> &pictures) {
  card_list.clear();
  for (size_t index = 0; index < pictures.size(); ++index) {
    const Json &card = store["cards"][index];
    auto *item = new QListWidgetItem(QString::fromStdString(card["name"].get<std::string>()));
    item->setData(Qt::UserRole, QString::fromStdString(card["id"].get<std::string>()));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setIcon(QIcon(QPixmap(pictures[index])));
    card_list.addItem(item);
  }
  sfx_list.clear();
  for (const Json &record : store["sfx"]) {
    auto *item = new QListWidgetItem();
    item->setData(Qt::UserRole, QString::fromStdString(record["id"].get<std::string>()));
    sfx_list.addItem(item);
    auto *card = new SfxCardWidget(record, QSize(66, 22), &sfx_list);
    QObject::connect(card->volume, &QDoubleSpinBox::valueChanged, &sfx_list, [](double) {});
    item->setSizeHint(QSize(84, 96));
    sfx_list.setItemWidget(item, card);
  }
}

void BM_FillListsDirectly(benchmark::State &state) {
  RebuildSetup setup(static_cast<int>(state.range(0)));
  const std::vector<QString> pictures = card_pictures(setup.store);
  for (auto _ : state)
    fill_lists(*setup.window->card_list, *setup.window->sfx_list, setup.store, pictures);
}
BENCHMARK(BM_FillListsDirectly)->Arg(500)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nimbrel

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
