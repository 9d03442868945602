/*
 * Turns left-button mouse events into window moves. A press stores an offset only when the window
 * system does not take the move over; moves then follow the pointer by that offset until the
 * release clears it.
 */
#include "trial_free_app/main/widgets/title_bar_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace nimbrel {

bool TitleBarDrag::press(QWidget *window, QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return false;
  QWindow *handle = window->windowHandle();
  if (handle == nullptr || !handle->startSystemMove())
    _drag_offset = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
  event->accept();
  return true;
}

bool TitleBarDrag::move(QWidget *window, QMouseEvent *event) {
  if (!_drag_offset || !(event->buttons() & Qt::LeftButton))
    return false;
  // With an offset of (100, 10), a pointer at (520, 330) puts the frame at (420, 320).
  window->move(event->globalPosition().toPoint() - *_drag_offset);
  event->accept();
  return true;
}

bool TitleBarDrag::release(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return false;
  _drag_offset.reset();
  event->accept();
  return true;
}

} // namespace nimbrel
