#pragma once

#include <filesystem>
#include <vector>

#include <QFrame>
#include <QSize>

#include "trial_free_app/common/json_text.h"
#include "trial_free_app/common/paths.h"

class QDoubleSpinBox;

namespace nimbrel {

// One sound effect in its grid: the waveform picture, the short name and the volume
// box in dB. Its look, selected or not, comes from the window's style sheet through
// the object name "SfxCardFrame" and the property `selected`.
class SfxCardWidget : public QFrame {
  Q_OBJECT

public:
  SfxCardWidget(const Json &asset, QSize preview_size, QWidget *parent = nullptr);
  // The same with the waveform picture to show (the record's remap_preview_path with
  // the waveform flag) and the folders where no thumbnail of it is written, both
  // worked out by the caller. The picture is decoded, from its thumbnail where there
  // is one, through the grids' picture cache.
  SfxCardWidget(const Json &asset, QSize preview_size, const std::filesystem::path &waveform,
                const std::vector<CanonicalFolder> &read_only_folders, QWidget *parent);

  // Shows another sound effect in this card, as the constructor shows `asset`: its
  // waveform, name and volume. The volume box's text starts afresh (no undo of what
  // was typed for the effect shown before); its valueChanged is emitted when the
  // volume differs, so callers disconnect the box first.
  void show_asset(const Json &asset, const std::filesystem::path &waveform,
                  const std::vector<CanonicalFolder> &read_only_folders);

  // Sets the property `selected` and re-polishes the card so the sheet's rules for it
  // apply at once.
  void set_selected(bool selected);

  // The volume in dB, -60.0 to 100.0; callers connect its valueChanged.
  QDoubleSpinBox *volume = nullptr;
};

} // namespace nimbrel
