// Both asset grids, rebuilt from the store.
#include <QDoubleSpinBox>
#include <QIcon>
#include <QListWidgetItem>
#include <QPixmap>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/store/card_preview.h"
#include "trial_free_app/main/store/local_store.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/window/sfx_record_completion.h"
#include "trial_free_app/main/workflow/asset_selection.h"

namespace nimbrel {
namespace {

constexpr char UNNAMED_CARD_TEXT[] = "未命名字卡";
const QSize SFX_PREVIEW_SIZE(66, 22);
const QSize SFX_ITEM_SIZE(84, 96);

// The number of records under `key`; none when the value is no list.
size_t record_count(const Json &store, const char *key) {
  const Json *records = member(store, key);
  return records != nullptr && records->is_array() ? records->size() : 0;
}

// The grid item carries the id text by which selections find the record again.
QString asset_id(const Json &record) { return QString::fromStdString(asset_id_text(record)); }

QListWidgetItem *card_item(const Json &card) {
  const Json *name = member(card, "name");
  auto *item = new QListWidgetItem(is_set(name) ? QString::fromStdString(text_form(name)) : UNNAMED_CARD_TEXT);
  item->setData(Qt::UserRole, asset_id(card));
  item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const QPixmap picture(path_to_qstring(readable_card_preview_path(card, remap_preview_path(card))));
  if (!picture.isNull())
    item->setIcon(QIcon(picture));
  return item;
}

} // namespace

void MainWindow::_load_baseline_assets() {
  card_list->clear();
  // Records are reached by index at each step: nothing here keeps a reference into
  // the store across a call that might change it.
  const size_t cards = record_count(store, "cards");
  for (size_t index = 0; index < cards; ++index)
    card_list->addItem(card_item(store["cards"][index]));

  sfx_list->clear();
  bool changed = false;
  const size_t effects = record_count(store, "sfx");
  for (size_t index = 0; index < effects; ++index) {
    changed = complete_sfx_record(store["sfx"][index]) || changed;
    const Json &record = store["sfx"][index];
    const QString id = asset_id(record);
    auto *item = new QListWidgetItem();
    item->setData(Qt::UserRole, id);
    sfx_list->addItem(item);
    auto *card = new SfxCardWidget(record, SFX_PREVIEW_SIZE, sfx_list);
    connect(card->volume, &QDoubleSpinBox::valueChanged, this,
            [this, id = id.toStdString()](double volume) { guarded([&] { update_sfx_volume(id, volume); }); });
    item->setSizeHint(SFX_ITEM_SIZE);
    sfx_list->setItemWidget(item, card);
  }
  if (changed)
    save_local_store(store);
  if (!sfx_selection_connected_) {
    connect(sfx_list, &QListWidget::itemSelectionChanged, this, guarded_slot([this] { _sync_sfx_selection_style(); }));
    sfx_selection_connected_ = true;
  }
}

} // namespace nimbrel
