/*
 * Gives a frameless dialog a caption, a close control and dragging. A left press asks the window
 * system to move the dialog; if that is refused, the press records an offset that later move
 * events use until the release clears it. Events for other buttons go on to QFrame.
 */
#include "trial_free_app/main/shortcut/shortcut_dialog_title_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {
namespace {

// The window system's move where it has one.
bool start_system_move(QWidget *window) {
  // The handle is null until the native window exists; that case and a refusal both lead to the
  // manual drag.
  QWindow *handle = window->windowHandle();
  return handle != nullptr && handle->startSystemMove();
}

} // namespace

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
    if (event->button() != Qt::LeftButton) {
      QFrame::mousePressEvent(event);
      return;
    }
    QWidget *dialog = window();
    // The offset is taken from the frame corner because move() places the frame. A press at (510,
    // 320) on a frame at (500, 300) stores (10, 20).
    if (!start_system_move(dialog))
      _drag_offset = event->globalPosition().toPoint() - dialog->frameGeometry().topLeft();
    event->accept();
  });
}

void ShortcutDialogTitleBar::mouseMoveEvent(QMouseEvent *event) {
  guarded([&] {
    // While the window system does the moving no offset is set, so these events pass through.
    if (!_drag_offset || !(event->buttons() & Qt::LeftButton)) {
      QFrame::mouseMoveEvent(event);
      return;
    }
    // With the offset (10, 20), a cursor at (600, 400) puts the frame corner at (590, 380).
    window()->move(event->globalPosition().toPoint() - *_drag_offset);
    event->accept();
  });
}

void ShortcutDialogTitleBar::mouseReleaseEvent(QMouseEvent *event) {
  guarded([&] {
    if (event->button() != Qt::LeftButton) {
      QFrame::mouseReleaseEvent(event);
      return;
    }
    _drag_offset.reset();
    event->accept();
  });
}

} // namespace nimbrel
