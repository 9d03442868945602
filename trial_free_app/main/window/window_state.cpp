// Track settings, the look of the sound-effect selection, and closing.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidgetItem>
#include <QSpinBox>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/sfx_card_widget.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {

void MainWindow::persist_track_settings() {
  store["insert_video_track"] = insert_video_track_spin->value();
  store["insert_audio_track"] = insert_audio_track_spin->value();
  change_saver.save(store);
}

void MainWindow::_sync_sfx_selection_style() {
  const int rows = sfx_list->count();
  for (int row = 0; row < rows; ++row) {
    QListWidgetItem *item = sfx_list->item(row);
    // The cast gives null for a row without a card widget, and such a row is skipped.
    if (auto *card = qobject_cast<SfxCardWidget *>(sfx_list->itemWidget(item)))
      card->set_selected(item->isSelected());
  }
}

void MainWindow::closeEvent(QCloseEvent *event) {
  guarded([&] {
    insert_hotkey->take_down();
    QCoreApplication *app = QCoreApplication::instance();
    // Taking the hooks down must not keep the window from closing.
    try {
      // The inner try lets the native filter below still be removed when this step throws. `app`
      // is null when no application object exists.
      if (app != nullptr)
        app->removeEventFilter(this);
    } catch (...) {
    }
    insert_hotkey->remove_native_hotkey_filter();
  });
  // Stands outside the guarded block, so the window's own close handling follows even when an
  // error ends that block early.
  QMainWindow::closeEvent(event);
}

} // namespace nimbrel
