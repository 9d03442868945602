/*
 * Builds the title bar and the sound-effect card, and sizes the cells of both grids. One cell
 * width is derived from the narrower grid, so the columns of the two grids match. The sizes are
 * set on the items present at that moment, so the sizing has to run again after a rebuild as well
 * as after a resize.
 */
#include "trial_free_app/main/window/pending_widgets.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/values.h"
#include "trial_free_app/main/store/card_preview.h"

namespace nimbrel {

WindowTitleBar::WindowTitleBar(QWidget *parent)
    : QFrame(parent), title_label(new QLabel("Nimbrel Free", this)), language_button(new QPushButton("EN", this)) {
  setObjectName("WindowTitleBar");
  setFixedHeight(34);
  title_label->setObjectName("WindowTitle");
  language_button->setObjectName("TitleActionButton");
  language_button->setToolTip("Switch to English");
  language_button->setProperty("skipUiTranslation", true);
  language_button->setFixedWidth(42);
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(title_label, 1);
  layout->addWidget(language_button);
  connect(language_button, &QPushButton::clicked, this,
          [this] { QMetaObject::invokeMethod(window(), "toggle_ui_language", Qt::DirectConnection); });
}

SfxCardWidget::SfxCardWidget(const Json &record, const QSize &preview_size, QWidget *parent)
    : QFrame(parent), volume(new QDoubleSpinBox(this)) {
  setObjectName("SfxCardFrame");
  setProperty("selected", false);
  auto *layout = new QVBoxLayout(this);
  auto *preview = new QLabel(this);
  preview->setFixedSize(preview_size);
  const QPixmap waveform(path_to_qstring(remap_preview_path(record, true)));
  // A picture that cannot be loaded leaves the label blank but at its fixed size, so the name and
  // the volume box keep their places.
  if (!waveform.isNull())
    preview->setPixmap(waveform.scaled(preview_size));
  layout->addWidget(preview);
  layout->addWidget(new QLabel(QString::fromStdString(text_form(member(record, "name"))).left(8), this));
  volume->setObjectName("SfxCardVolumeSpin");
  volume->setButtonSymbols(QAbstractSpinBox::NoButtons);
  volume->setRange(-60.0, 100.0);
  volume->setDecimals(1);
  volume->setSuffix(" dB");
  const Json *stored = member(record, "volume_db");
  // A missing and an unreadable volume both show as -6.0; the range set above clamps the rest, so
  // a stored -75 shows as -60.0.
  volume->setValue(stored == nullptr ? -6.0 : read_number(stored).value_or(-6.0));
  layout->addWidget(volume);
}

void SfxCardWidget::set_selected(bool selected) {
  setProperty("selected", selected);
  // Changing a dynamic property does not restyle a widget by itself; unpolish and polish make the
  // style sheet look at `selected` again.
  style()->unpolish(this);
  style()->polish(this);
}

void apply_window_style_sheet(QWidget &window) {
  window.setStyleSheet("QWidget { background: #1e1f22; color: #e6e6e6; }");
}

void refresh_grid_metrics(QListWidget &card_list, QListWidget &sfx_list) {
  const int width = std::max(1, std::min(card_list.viewport()->width(), sfx_list.viewport()->width()));
  // Aims at five cells with 12 pixels to spare, within 72 to 92. Viewports of 480 and 470 give
  // (470 - 12) / 5 = 91, an icon of 81 x 45 and a card cell of 91 x 65.
  const int cell = std::max(72, std::min(92, (width - 12) / 5));
  const int icon_width = std::max(68, cell - 10);
  const int icon_height = std::max(28, icon_width * 56 / 100);
  card_list.setIconSize(QSize(icon_width, icon_height));
  card_list.setGridSize(QSize(cell, icon_height + 20));
  for (int row = 0; row < card_list.count(); ++row)
    card_list.item(row)->setSizeHint(QSize(cell, icon_height + 20));
  sfx_list.setGridSize(QSize(cell, 106));
  for (int row = 0; row < sfx_list.count(); ++row) {
    sfx_list.item(row)->setSizeHint(QSize(cell, 106));
    if (QWidget *card = sfx_list.itemWidget(sfx_list.item(row)))
      card->setFixedSize(std::max(68, cell - 4), 96);
  }
}

} // namespace nimbrel
