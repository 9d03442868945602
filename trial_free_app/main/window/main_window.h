#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/main/shortcut/insert_hotkey.h"
#include "trial_free_app/main/widgets/language_toggle.h"
#include "trial_free_app/main/workflow/change_saver.h"
#include "trial_free_app/tamsel/trial_tamsel.h"

class QFrame;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace nimbrel {

class AssetGridListWidget;
class WindowTitleBar;

// The program's one top-level window: frameless and always on top, it owns the
// in-memory store, the bridge client, both asset grids, the bottom bar and the state
// of the insert shortcut. Its concerns live in files of their own beside this one:
// construction, language, widget tree, grid rebuild, look and cell sizes (with the
// resize that sizes them anew), window state (tracks, selection look, closing), edge
// resizing, and the asset workflow and shortcut methods.
//
// Fields and methods are public: the workflow, the shortcut and the tests reach them
// by these names. Every slot, timer callback and event override runs guarded, so an
// error that escapes one is logged and the event loop goes on.
class MainWindow : public QMainWindow, public LanguageToggle, private InsertHotkeyHost {
  Q_OBJECT

public:
  // Builds the whole window (not shown). Any failing step ends the construction with
  // its error; a store that cannot be loaded is shown in a critical box first. The
  // shortcut binds through `hotkey_services` (the running platform's by default).
  explicit MainWindow(HotkeyServices hotkey_services = platform_hotkey_services());
  ~MainWindow() override;

  // --- Interface language ---------------------------------------------------------
  // The text in the current interface language (unchanged without a table entry).
  QString _ui_text(const QString &text) const;
  // Switches between zh-TW and English and saves the choice.
  void toggle_ui_language() override;
  // Brings every text of the window into `ui_language`; saves the store when
  // `persist` is true. A failed save propagates.
  void apply_ui_language(bool persist);

  // --- Widget tree ----------------------------------------------------------------
  void _build_ui();
  // (section frame, asset list, add button, remove button)
  std::tuple<QFrame *, AssetGridListWidget *, QPushButton *, QPushButton *>
  _build_asset_section(QWidget *parent, const QString &add_text, const QString &remove_text,
                       const QString &object_name);
  void _build_bottom_bar(QWidget *parent, QVBoxLayout *root);

  // --- Grids ----------------------------------------------------------------------
  // Fills both grids from the store, completing sound-effect records on the way, and
  // saves the store once through `change_saver` when a record changed.
  void _load_baseline_assets();
  void _apply_theme();
  void _refresh_grid_metrics();

  // --- Asset workflow -------------------------------------------------------------
  void import_selected_text_plus();
  void import_selected_sfx();
  void remove_selected_cards();
  void remove_selected_sfx();
  void insert_selected_cards();
  void update_sfx_volume(const std::string &asset_id, double volume_db);
  // Copies of the selected records, in store order.
  std::vector<Json> selected_card_assets() const;
  std::vector<Json> selected_sfx_assets() const;

  // --- Track settings and selection look -----------------------------------------
  // Stores both track boxes' values and saves the store through `change_saver`.
  void persist_track_settings();
  // Gives every sound-effect card the selection state of its row.
  void _sync_sfx_selection_style();

  // --- Insert shortcut ------------------------------------------------------------
  // Each is the same operation of `insert_hotkey`, which holds the shortcut's state.
  void _poll_windows_hotkey_messages();
  void _initialize_shortcut_binding();
  void _refresh_shortcut_tooltips();
  void show_shortcut_settings_dialog();
  void _handle_insert_hotkey(const QString &source = QStringLiteral("unknown"));
  ShortcutBindingResult _apply_shortcut_binding(const QString &shortcut_text);
  void _unregister_windows_hotkey();
  void _clear_local_shortcut();

  // --- Edge resizing and the application event filter ----------------------------
  // The edges whose resize band holds `global_pos`; none while maximized.
  Qt::Edges _resize_edges_for_global_pos(const QPoint &global_pos) const;
  static std::optional<Qt::CursorShape> _cursor_shape_for_edges(Qt::Edges edges);
  // Unsets every resize cursor of the window and of widgets inside it.
  void _clear_resize_cursors();
  // Gives `widget` the resize cursor `shape`, or takes it away with no shape; the
  // widget that showed one before loses it.
  void show_resize_cursor(QWidget *widget, std::optional<Qt::CursorShape> shape);
  // Installed on the whole application: translates dialogs when shown, shows resize
  // cursors near the edges and starts a system resize on a left press there.
  bool eventFilter(QObject *watched, QEvent *event) override;

  // --- Fields set by the constructor ----------------------------------------------
  Json store;
  std::string ui_language;
  TrialTamsel backend;

  // The insert shortcut: its binding, poll timer, native filter and trigger state.
  std::unique_ptr<InsertHotkey> insert_hotkey;
  int _resize_margin = 0;

  // --- Fields set by the widget tree ----------------------------------------------
  WindowTitleBar *title_bar = nullptr;
  QFrame *card_section = nullptr;
  AssetGridListWidget *card_list = nullptr;
  QPushButton *add_card_button = nullptr;
  QPushButton *remove_card_button = nullptr;
  QFrame *sfx_section = nullptr;
  AssetGridListWidget *sfx_list = nullptr;
  QPushButton *add_sfx_button = nullptr;
  QPushButton *remove_sfx_button = nullptr;
  QToolButton *shortcut_settings_button = nullptr;
  QSpinBox *insert_video_track_spin = nullptr;
  QSpinBox *insert_audio_track_spin = nullptr;
  QPushButton *insert_button = nullptr;

  // --- State kept between events ---------------------------------------------------
  // Saves the store after a volume, removal or track change and after the grids
  // complete a record; reports a failure.
  ChangeSaver change_saver{this};
  // The one widget showing a resize cursor, while the pointer is in the band.
  QPointer<QWidget> _resize_cursor_widget;

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  QWidget *hotkey_window() override { return this; }
  Json &hotkey_store() override { return store; }
  void save_hotkey_store() override;
  std::string hotkey_ui_language() const override { return ui_language; }
  QWidget *hotkey_settings_button() const override;
  QWidget *hotkey_insert_button() const override;
  // An import's Add button is disabled while it runs.
  bool hotkey_import_running() const override;
  void insert_selection_for_hotkey() override { insert_selected_cards(); }

  // Whether the sound-effect selection is connected to _sync_sfx_selection_style;
  // made once, by the first rebuild that completes.
  bool sfx_selection_connected_ = false;
};

} // namespace nimbrel
