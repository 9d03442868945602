// The asset workflow of the window: imports, removals, volume and the insert. They
// do nothing yet; the grids, buttons and signals that reach them are in place.
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {

void MainWindow::import_selected_text_plus() {}
void MainWindow::import_selected_sfx() {}
void MainWindow::remove_selected_cards() {}
void MainWindow::remove_selected_sfx() {}
void MainWindow::insert_selected_cards() {}
void MainWindow::update_sfx_volume(const std::string &, double) {}
std::vector<Json> MainWindow::selected_card_assets() const { return {}; }
std::vector<Json> MainWindow::selected_sfx_assets() const { return {}; }

} // namespace nimbrel
