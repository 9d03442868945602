#include "trial_free_app/main/window/main_window.h"

#include <QIcon>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/data_folders.h"

namespace nimbrel {

MainWindow::MainWindow() : QMainWindow(nullptr) {
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle("Nimbrel Free");
  if (const auto icon = app_icon_path(); is_existing_file(icon))
    setWindowIcon(QIcon(path_to_qstring(icon)));
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  setMinimumSize(MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
}

} // namespace nimbrel
