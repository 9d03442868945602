// The look of the window and the sizes of its grid cells, sized anew after each resize.
#include <QTimer>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/grid_metrics.h"
#include "trial_free_app/main/widgets/style_sheet.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {

void MainWindow::_apply_theme() { setStyleSheet(interface_style_sheet()); }

void MainWindow::_refresh_grid_metrics() { refresh_grid_metrics(card_list, sfx_list); }

void MainWindow::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  guarded([&] { QTimer::singleShot(0, this, guarded_slot([this] { _refresh_grid_metrics(); })); });
}

} // namespace nimbrel
