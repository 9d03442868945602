// The look of the window and the sizes of its grid cells.
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/window/pending_widgets.h"

namespace nimbrel {

void MainWindow::_apply_theme() { apply_window_style_sheet(*this); }

void MainWindow::_refresh_grid_metrics() { refresh_grid_metrics(*card_list, *sfx_list); }

} // namespace nimbrel
