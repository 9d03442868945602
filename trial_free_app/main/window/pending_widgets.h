#pragma once

// Stand-ins for the window chrome and grid widgets, with only what the window uses
// of them, until the real widgets are merged.
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "trial_free_app/common/json_text.h"

namespace nimbrel {

class WindowTitleBar : public QFrame {
  Q_OBJECT
public:
  explicit WindowTitleBar(QWidget *parent);
  QLabel *title_label;
  QPushButton *language_button;
};

class AssetGridListWidget : public QListWidget {
  Q_OBJECT
public:
  explicit AssetGridListWidget(QWidget *parent = nullptr) : QListWidget(parent) {}
  void enable_center_rubberband_selection(bool enabled) { center_rubberband_enabled = enabled; }
  bool center_rubberband_enabled = false;
};

class AssetGridItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
};

class SfxCardWidget : public QFrame {
  Q_OBJECT
public:
  SfxCardWidget(const Json &record, const QSize &preview_size, QWidget *parent);
  void set_selected(bool selected);
  QDoubleSpinBox *volume;
};

void apply_window_style_sheet(QWidget &window);
void refresh_grid_metrics(QListWidget &card_list, QListWidget &sfx_list);

} // namespace nimbrel
