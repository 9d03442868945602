// Both asset grids, rebuilt from the store. The rebuild reads no picture whole: a
// title card's preview is decoded when its cell is first painted, and a sound
// effect's card is made (or one that left the screen reused) when its row comes near
// the screen.
#include <memory>

#include <QDoubleSpinBox>
#include <QIcon>
#include <QImageReader>
#include <QListWidgetItem>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/store/asset_folders.h"
#include "trial_free_app/main/store/card_preview.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_picture_cache.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/window/sfx_record_completion.h"
#include "trial_free_app/main/workflow/asset_selection.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

constexpr char UNNAMED_CARD_TEXT[] = "未命名字卡";
const QSize SFX_PREVIEW_SIZE(66, 22);
const QSize SFX_ITEM_SIZE(84, 96);

using SharedFolders = std::shared_ptr<const std::vector<CanonicalFolder>>;

// The number of records under `key`; none when the value is no list.
size_t record_count(const Json &store, const char *key) {
  const Json *records = member(store, key);
  return records != nullptr && records->is_array() ? records->size() : 0;
}

// The grid item carries the id text by which selections find the record again.
QString asset_id(const Json &record) { return QString::fromStdString(asset_id_text(record)); }

// The size that a picture's header gives, without decoding the picture; one whose
// format states no size there is decoded to find it. Invalid when it does not read.
QSize picture_size(const fs::path &picture) {
  QImageReader reader(path_to_qstring(picture));
  const QSize size = reader.size();
  if (size.isValid() || !reader.canRead())
    return size;
  return reader.read().size();
}

QListWidgetItem *card_item(const Json &card, const AssetFolders &folders, const SharedFolders &read_only) {
  const Json *name = member(card, "name");
  auto *item = new QListWidgetItem(is_set(name) ? QString::fromStdString(text_form(name)) : UNNAMED_CARD_TEXT);
  item->setData(Qt::UserRole, asset_id(card));
  item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const fs::path picture = readable_card_preview_path(card, remap_preview_path(card, false, folders.baseline_previews),
                                                      folders.read_only_previews);
  if (const QSize size = picture_size(picture); size.isValid() && !size.isEmpty())
    item->setIcon(lazy_picture_icon(picture, size, read_only));
  return item;
}

// A copy of the sound effect shown in `row` with the id `id`: the record in that row
// of the store, or, should the store have changed since the rebuild, the first record
// with that id (an empty record when none is left).
Json sfx_record_for(const Json &store, int row, const std::string &id) {
  const Json *records = member(store, "sfx");
  if (records == nullptr || !records->is_array())
    return Json::object();
  const size_t index = static_cast<size_t>(row);
  if (row >= 0 && index < records->size() && asset_id_text((*records)[index]) == id)
    return (*records)[index];
  for (const Json &record : *records)
    if (asset_id_text(record) == id)
      return record;
  return Json::object();
}

// The card of one sound-effect row, as the row comes near the screen: `reused`, a
// card of a row gone from there, filled for this row, or a new card when there is
// none; with the volume connection for this row's record and the look of its item's
// selection.
QWidget *sfx_card(MainWindow &window, QListWidgetItem *item, QWidget *reused, const AssetFolders &folders) {
  const std::string id = item->data(Qt::UserRole).toString().toStdString();
  const Json record = sfx_record_for(window.store, window.sfx_list->row(item), id);
  const fs::path waveform = remap_preview_path(record, true, folders.baseline_previews);
  auto *card = qobject_cast<SfxCardWidget *>(reused);
  if (card != nullptr) {
    // The connection made for the record the card showed before goes first: showing
    // this record changes nothing in the store.
    QObject::disconnect(card->volume, &QDoubleSpinBox::valueChanged, &window, nullptr);
    card->show_asset(record, waveform, folders.read_only_previews);
  } else {
    card = new SfxCardWidget(record, SFX_PREVIEW_SIZE, waveform, folders.read_only_previews, window.sfx_list);
  }
  QObject::connect(card->volume, &QDoubleSpinBox::valueChanged, &window,
                   [&window, id](double volume) { guarded([&] { window.update_sfx_volume(id, volume); }); });
  if (card->property("selected").toBool() != item->isSelected())
    card->set_selected(item->isSelected());
  return card;
}

} // namespace

void MainWindow::_load_baseline_assets() {
  const auto folders = std::make_shared<const AssetFolders>(asset_folders());
  const auto read_only = std::make_shared<const std::vector<CanonicalFolder>>(folders->read_only_previews);
  card_list->clear();
  // Records are reached by index at each step: nothing here keeps a reference into
  // the store across a call that might change it.
  const size_t cards = record_count(store, "cards");
  for (size_t index = 0; index < cards; ++index)
    card_list->addItem(card_item(store["cards"][index], *folders, read_only));

  sfx_list->set_item_widget_maker(nullptr);
  sfx_list->clear();
  bool changed = false;
  const size_t effects = record_count(store, "sfx");
  for (size_t index = 0; index < effects; ++index) {
    changed = complete_sfx_record(store["sfx"][index], *folders) || changed;
    auto *item = new QListWidgetItem();
    item->setData(Qt::UserRole, asset_id(store["sfx"][index]));
    item->setSizeHint(SFX_ITEM_SIZE);
    sfx_list->addItem(item);
  }
  sfx_list->set_item_widget_maker(
      [this, folders](QListWidgetItem *item, QWidget *reused) { return sfx_card(*this, item, reused, *folders); });
  sfx_list->refresh_item_widgets();
  // Through the change saver: a failing save is shown, not thrown, so that neither
  // the start nor an import ends on it; the completions stay in memory.
  if (changed)
    change_saver.save(store);
  if (!sfx_selection_connected_) {
    connect(sfx_list, &QListWidget::itemSelectionChanged, this, guarded_slot([this] { _sync_sfx_selection_style(); }));
    sfx_selection_connected_ = true;
  }
}

} // namespace nimbrel
