/*
 * Shows a message box in a modal loop, or hands it to the newest live answerer when there is one.
 * Answerers form a stack linked through previous_, so they must be destroyed in reverse order of
 * creation; otherwise current_answerer could point at a destroyed object.
 */
#include "trial_free_app/main/core/message_box.h"

namespace nimbrel {
namespace {

MessageBoxAnswerer *current_answerer = nullptr;

} // namespace

MessageBoxAnswerer::MessageBoxAnswerer(Answer answer) : answer_(std::move(answer)), previous_(current_answerer) {
  current_answerer = this;
}

MessageBoxAnswerer::~MessageBoxAnswerer() { current_answerer = previous_; }

QMessageBox::StandardButton show_message_box(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                             const QString &text, const MessageBoxOptions &options) {
  QMessageBox box(icon, title, text, options.buttons, parent);
  box.setTextFormat(options.text_format);
  // NoButton leaves the choice of default button to Qt.
  if (options.default_button != QMessageBox::NoButton)
    box.setDefaultButton(options.default_button);
  if (current_answerer == nullptr) {
    box.exec();
    return box.standardButton(box.clickedButton());
  }
  box.show();
  const QMessageBox::StandardButton answer = current_answerer->answer_(box);
  box.hide();
  return answer;
}

} // namespace nimbrel
