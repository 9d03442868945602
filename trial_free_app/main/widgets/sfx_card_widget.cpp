#include "trial_free_app/main/widgets/sfx_card_widget.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/store/asset_folders.h"
#include "trial_free_app/main/store/card_preview.h"
#include "trial_free_app/main/widgets/grid_picture_cache.h"
#include "trial_free_app/main/widgets/sfx_card_text.h"
#include "trial_free_app/main/widgets/spin_box_wheel_guard.h"

namespace nimbrel {
namespace {

// The waveform picture fitted into `size`, or the standard volume icon when it does
// not load.
QPixmap waveform_pixmap(const std::filesystem::path &waveform, QSize size,
                        const std::vector<CanonicalFolder> &read_only_folders, const QStyle *style) {
  const QPixmap picture = grid_picture(waveform, size, read_only_folders);
  if (!picture.isNull())
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return style->standardIcon(QStyle::SP_MediaVolume).pixmap(size);
}

QDoubleSpinBox *volume_box(QWidget *card) {
  auto *box = new QDoubleSpinBox(card);
  box->setObjectName("SfxCardVolumeSpin");
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // Range and decimals before any value, so the stored value is clamped and rounded
  // for display only; the record keeps what it holds.
  box->setRange(-60.0, 100.0);
  box->setDecimals(1);
  box->setSuffix(" dB");
  box->setAlignment(Qt::AlignCenter);
  let_wheel_pass_unless_focused(box);
  return box;
}

} // namespace

SfxCardWidget::SfxCardWidget(const Json &asset, QSize preview_size, QWidget *parent)
    : SfxCardWidget(asset, preview_size, remap_preview_path(asset, true), asset_folders().read_only_previews, parent) {}

SfxCardWidget::SfxCardWidget(const Json &asset, QSize preview_size, const std::filesystem::path &waveform,
                             const std::vector<CanonicalFolder> &read_only_folders, QWidget *parent)
    : QFrame(parent) {
  setObjectName("SfxCardFrame");
  setProperty("selected", false);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->setSpacing(3);

  auto *preview = new QLabel(this);
  preview->setObjectName("SfxCardPreview");
  preview->setFixedSize(preview_size);
  preview->setAlignment(Qt::AlignCenter);
  layout->addWidget(preview, 0, Qt::AlignHCenter);

  auto *name = new QLabel(this);
  name->setObjectName("SfxCardName");
  // Names come from the media files: shown as plain text, never as markup, and never
  // taken for an interface text by the translation pass.
  name->setTextFormat(Qt::PlainText);
  name->setProperty("skipUiTranslation", true);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);

  volume = volume_box(this);
  layout->addWidget(volume);
  show_asset(asset, waveform, read_only_folders);
}

void SfxCardWidget::show_asset(const Json &asset, const std::filesystem::path &waveform,
                               const std::vector<CanonicalFolder> &read_only_folders) {
  auto *preview = findChild<QLabel *>("SfxCardPreview", Qt::FindDirectChildrenOnly);
  preview->setPixmap(waveform_pixmap(waveform, preview->size(), read_only_folders, style()));
  const QString raw_name = sfx_raw_name(asset);
  auto *name = findChild<QLabel *>("SfxCardName", Qt::FindDirectChildrenOnly);
  name->setText(sfx_display_name(raw_name));
  name->setToolTip(Qt::mightBeRichText(raw_name) ? Qt::convertFromPlainText(raw_name) : raw_name);
  // Cleared first: a new text drops the line edit's undo history.
  volume->clear();
  volume->setValue(sfx_card_volume(asset));
}

void SfxCardWidget::set_selected(bool selected) {
  setProperty("selected", selected);
  style()->unpolish(this);
  style()->polish(this);
}

} // namespace nimbrel
