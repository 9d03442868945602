/*
 * Lets a test call code that blocks in a message box: a 10 ms timer finds the box, notes its
 * contents and dismisses it, so the call returns.
 */
#include "tests/workflow/modal_boxes.h"

#include <QApplication>
#include <QLabel>

namespace nimbrel::testing {

ModalBoxReader::ModalBoxReader(std::function<QString()> look) : look_(std::move(look)) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { read_active_box(); });
  timer_.start();
}

void ModalBoxReader::read_active_box() {
  auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible())
    return;
  SeenBox seen;
  seen.icon = box->icon();
  seen.title = box->windowTitle();
  if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
    seen.label = label->text();
    seen.format = label->textFormat();
  }
  // Must run before done, while the code under test is still waiting on the box.
  if (look_)
    seen.note = look_();
  seen_.push_back(seen);
  box->done(QMessageBox::Ok);
}

} // namespace nimbrel::testing
