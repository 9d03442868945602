#include "trial_free_app/main/shortcut/shortcut_dialog_title_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {
ShortcutDialogTitleBar::ShortcutDialogTitleBar(QWidget *parent) : QFrame(parent) {
  setObjectName("WindowTitleBar");
  setFixedHeight(34);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 6, 0);
  layout->setSpacing(8);

  auto *caption = new QLabel(QString::fromUtf8("快捷鍵設定"), this);
  caption->setObjectName("WindowTitle");
  layout->addWidget(caption, 1);

  auto *close_control = new QToolButton(this);
  close_control->setObjectName("WindowCloseControl");
  close_control->setText("x");
  layout->addWidget(close_control, 0);
  connect(close_control, &QToolButton::clicked, this, guarded_slot([this] {
            if (auto *dialog = qobject_cast<QDialog *>(window()))
              dialog->reject();
          }));
}

void ShortcutDialogTitleBar::mousePressEvent(QMouseEvent *event) {
  guarded([&] {
    if (!_drag.press(window(), event))
      QFrame::mousePressEvent(event);
  });
}

void ShortcutDialogTitleBar::mouseMoveEvent(QMouseEvent *event) {
  guarded([&] {
    if (!_drag.move(window(), event))
      QFrame::mouseMoveEvent(event);
  });
}

void ShortcutDialogTitleBar::mouseReleaseEvent(QMouseEvent *event) {
  guarded([&] {
    if (!_drag.release(event))
      QFrame::mouseReleaseEvent(event);
  });
}

} // namespace nimbrel
