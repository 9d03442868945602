/*
 * Brings the main window up in a fixed order: load the store, create the hotkey part, set up the
 * frame, build the widgets, then apply language, style and assets. Work that depends on the
 * finished layout waits for the event loop.
 */
#include "trial_free_app/main/window/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/interface_language.h"
#include "trial_free_app/main/core/runtime_event_log.h"
#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/window/store_load_report.h"

namespace nimbrel {
namespace {

constexpr int RESIZE_MARGIN = 6;

} // namespace

// The language is read from the store, so store must be declared before ui_language in the class:
// members are initialised in declaration order.
MainWindow::MainWindow(HotkeyServices hotkey_services)
    : QMainWindow(nullptr), store(load_store_or_report()),
      ui_language(normalize_ui_language(member(store, "ui_language"))), backend(&write_runtime_event) {
  InsertHotkeyHost &host = *this;
  // Has to come before apply_ui_language(), which refreshes the shortcut tooltips through this
  // object.
  insert_hotkey = std::make_unique<InsertHotkey>(host, std::move(hotkey_services));

  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle("Nimbrel Free");
  if (const auto icon = app_icon_path(); is_existing_file(icon))
    setWindowIcon(QIcon(path_to_qstring(icon)));
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  setMinimumSize(MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
  _resize_margin = RESIZE_MARGIN;
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);

  _build_ui();
  // Needs the widgets from _build_ui(); false keeps the start from writing the store for the
  // language.
  apply_ui_language(false);
  _apply_theme();
  _load_baseline_assets();
  // Zero timers fire only once control is back in the event loop, after this constructor has
  // finished.
  QTimer::singleShot(0, this, guarded_slot([this] { _refresh_grid_metrics(); }));
  QTimer::singleShot(0, this, guarded_slot([this] { _initialize_shortcut_binding(); }));
}

MainWindow::~MainWindow() {
  // A window destroyed without being closed must not stay the application's filter;
  // the native hotkey filter leaves the application with the shortcut.
  if (QCoreApplication *app = QCoreApplication::instance())
    app->removeEventFilter(this);
}

} // namespace nimbrel
