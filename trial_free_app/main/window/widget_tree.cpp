// The window's widget tree: cap, title bar, the two asset sections and the bottom bar.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/widgets/asset_grid_list_widget.h"
#include "trial_free_app/main/widgets/spin_box_wheel_guard.h"
#include "trial_free_app/main/widgets/window_title_bar.h"
#include "trial_free_app/main/window/asset_list_setup.h"
#include "trial_free_app/main/window/main_window.h"
#include "trial_free_app/main/window/track_values.h"

namespace nimbrel {
namespace {

constexpr int CAP_HEIGHT = 5;

// Connects a button's click to a method of the window; the click's own argument is
// not passed on.
void connect_click(QAbstractButton *button, MainWindow *window, void (MainWindow::*method)()) {
  // `window` is also the context object, so Qt drops the connection when the window is destroyed
  // and the captured pointer is not used after that.
  QObject::connect(button, &QAbstractButton::clicked, window, guarded_slot([window, method] { (window->*method)(); }));
}

} // namespace

void MainWindow::_build_ui() {
  // Qt parents own everything made here, so nothing is deleted by hand. The window's fields only
  // point into this tree and stay null until this method sets them.
  auto *central = new QWidget(this);
  central->setObjectName("CentralWidget");
  setCentralWidget(central);
  auto *root = new QVBoxLayout(central);
  // Without margins or spacing, the cap, title bar and bottom bar reach the window's edges; the
  // content column brings margins of its own.
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto *cap = new QFrame(central);
  cap->setObjectName("TitleBarCap");
  cap->setFixedHeight(CAP_HEIGHT);
  root->addWidget(cap);

  title_bar = new WindowTitleBar(central);
  root->addWidget(title_bar);

  auto *column = new QWidget(central);
  column->setObjectName("ContentColumn");
  auto *column_layout = new QHBoxLayout(column);
  column_layout->setContentsMargins(10, 10, 30, 10);
  column_layout->setSpacing(0);
  auto *body = new QWidget(column);
  auto *body_layout = new QVBoxLayout(body);
  body_layout->setContentsMargins(0, 0, 0, 0);
  body_layout->setSpacing(8);
  column_layout->addWidget(body, 1);

  // The order must match the returned tuple. Both buttons have the same type, so swapping them
  // would still compile and would connect Add to the removal. The Chinese captions are also what
  // the later language pass looks up: a reworded one stays untranslated without a table entry.
  std::tie(card_section, card_list, add_card_button, remove_card_button) =
      _build_asset_section(body, "加入字卡", "移除字卡", "CardAssetList");
  connect_click(add_card_button, this, &MainWindow::import_selected_text_plus);
  connect_click(remove_card_button, this, &MainWindow::remove_selected_cards);
  // Both sections have stretch 1, so they share the height of the body equally.
  body_layout->addWidget(card_section, 1);

  std::tie(sfx_section, sfx_list, add_sfx_button, remove_sfx_button) =
      _build_asset_section(body, "加入音效", "移除音效", "SfxAssetList");
  connect_click(add_sfx_button, this, &MainWindow::import_selected_sfx);
  connect_click(remove_sfx_button, this, &MainWindow::remove_selected_sfx);
  body_layout->addWidget(sfx_section, 1);

  // The one stretched row of the root layout: it takes the height that the cap, title bar and
  // bottom bar leave.
  root->addWidget(column, 1);
  _build_bottom_bar(central, root);
}

std::tuple<QFrame *, AssetGridListWidget *, QPushButton *, QPushButton *>
MainWindow::_build_asset_section(QWidget *parent, const QString &add_text, const QString &remove_text,
                                 const QString &object_name) {
  // Unpacks the named fields into the tuple that _build_ui ties to the window's fields; a change
  // of order has to be made in both places.
  const AssetSection section = build_asset_section(parent, add_text, remove_text, object_name);
  return {section.frame, section.list, section.add_button, section.remove_button};
}

void MainWindow::_build_bottom_bar(QWidget *parent, QVBoxLayout *root) {
  auto *bar = new QFrame(parent);
  bar->setObjectName("SectionFrame");
  // The fixed vertical policy holds the bar at its size hint, so extra height goes to the grids.
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(8);

  shortcut_settings_button = new QToolButton(bar);
  shortcut_settings_button->setObjectName("TitleActionIconButton");
  shortcut_settings_button->setText("⚙");
  shortcut_settings_button->setToolTip("設定快捷鍵");
  connect_click(shortcut_settings_button, this, &MainWindow::show_shortcut_settings_dialog);
  layout->addWidget(shortcut_settings_button, 0, Qt::AlignLeft | Qt::AlignVCenter);
  // The stretch takes the free width, which keeps the settings button at the left and pushes the
  // track boxes and insert button to the right.
  layout->addStretch(1);

  auto *tracks = new QWidget(bar);
  tracks->setObjectName("BottomInsertTrackWidget");
  auto *tracks_layout = new QHBoxLayout(tracks);
  tracks_layout->setContentsMargins(0, 0, 0, 0);
  tracks_layout->setSpacing(2);
  struct TrackBox {
    QString caption;
    int value;
    // A reference to the window's own field, so that the loop can set the field through a const
    // entry.
    QSpinBox *&spin;
  };
  // Both stored values are read, in this order, before either box is made.
  const TrackBox boxes[] = {{"插入影片軌", stored_track_value(store, "insert_video_track"), insert_video_track_spin},
                            {"插入音軌", stored_track_value(store, "insert_audio_track"), insert_audio_track_spin}};
  for (const TrackBox &box : boxes) {
    auto *label = new QLabel(box.caption, tracks);
    label->setObjectName("BottomInsertTrackLabel");
    tracks_layout->addWidget(label, 0, Qt::AlignVCenter);
    auto *spin = new QSpinBox(tracks);
    spin->setObjectName("BottomInsertTrackSpin");
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setRange(MIN_TRACK, MAX_TRACK);
    // The box clamps what it is given: a stored 0 shows as 1 and a stored 250 as 99. The store
    // keeps its old number until a box changes; persist_track_settings then writes both shown
    // values.
    spin->setValue(box.value);
    spin->setAlignment(Qt::AlignCenter);
    let_wheel_pass_unless_focused(spin);
    // The slot reads both boxes, so both fields must be set before either signal fires. That holds
    // because no event is handled between the two passes of this loop.
    box.spin = spin;
    // Connected once the value is set: building the bar never saves the store.
    connect(spin, &QSpinBox::valueChanged, this, guarded_slot([this] { persist_track_settings(); }));
    tracks_layout->addWidget(spin, 0, Qt::AlignVCenter);
  }
  layout->addWidget(tracks, 0, Qt::AlignRight | Qt::AlignVCenter);

  insert_button = new QPushButton("插入", bar);
  insert_button->setObjectName("TitleActionButton");
  // A dynamic property that a style sheet can select on. Qt evaluates such selectors when the
  // widget is polished, so changing it later would need a new polish to show.
  insert_button->setProperty("accent", true);
  // The insert hotkey ends in this same method, through insert_selection_for_hotkey.
  connect_click(insert_button, this, &MainWindow::insert_selected_cards);
  layout->addWidget(insert_button, 0, Qt::AlignRight | Qt::AlignVCenter);
  // Added after the column, which puts the bar at the bottom.
  root->addWidget(bar);
}

} // namespace nimbrel
