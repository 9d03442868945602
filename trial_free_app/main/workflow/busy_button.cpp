/*
 * Disables the button before the event pass, so a click handled in that pass cannot start the
 * action again, and restores it in the destructor.
 */
#include "trial_free_app/main/workflow/busy_button.h"

#include <QApplication>

namespace nimbrel {

BusyButton::BusyButton(QPushButton *button, const QString &busy_caption) : button_(button) {
  if (button_) {
    button_->setEnabled(false);
    saved_caption_ = button_->text();
    button_->setText(busy_caption);
  }
  QApplication::processEvents();
}

BusyButton::~BusyButton() {
  if (button_) {
    button_->setText(saved_caption_);
    button_->setEnabled(true);
  }
}

} // namespace nimbrel
