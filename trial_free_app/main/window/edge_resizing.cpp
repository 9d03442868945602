// Resizing the frameless window from its edges, and the translation of every dialog
// when it is shown: both through the window's application-wide event filter.
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include "trial_free_app/main/core/unhandled_error.h"
#include "trial_free_app/main/core/widget_localization.h"
#include "trial_free_app/main/window/main_window.h"

namespace nimbrel {
namespace {

// The four shapes that _cursor_shape_for_edges() can return; a new one there must be added here,
// or it would not be cleared.
bool is_resize_shape(Qt::CursorShape shape) {
  return shape == Qt::SizeHorCursor || shape == Qt::SizeVerCursor || shape == Qt::SizeFDiagCursor ||
         shape == Qt::SizeBDiagCursor;
}

void unset_resize_cursor(QWidget *widget) {
  // A widget without a cursor of its own reports its parent's, hence the WA_SetCursor test.
  // Cursors of other shapes stay.
  if (widget->testAttribute(Qt::WA_SetCursor) && is_resize_shape(widget->cursor().shape()))
    widget->unsetCursor();
}

// The cast is unchecked, so the event must be a mouse event; the callers test its type first.
QPoint global_point(QEvent *event) { return static_cast<QMouseEvent *>(event)->globalPosition().toPoint(); }

} // namespace

Qt::Edges MainWindow::_resize_edges_for_global_pos(const QPoint &global_pos) const {
  Qt::Edges edges;
  // A maximized window has no edges to drag, so presses at its border go to the widgets.
  if (isMaximized())
    return edges;
  const QRect frame = frameGeometry();
  const int margin = _resize_margin;
  // With margin 6 and a frame 800 wide at x = 100, frame.right() is 899: x up to 106 is the left
  // edge and x from 893 the right. The else keeps opposite edges from being set together.
  if (global_pos.x() <= frame.left() + margin)
    edges |= Qt::LeftEdge;
  else if (global_pos.x() >= frame.right() - margin)
    edges |= Qt::RightEdge;
  if (global_pos.y() <= frame.top() + margin)
    edges |= Qt::TopEdge;
  else if (global_pos.y() >= frame.bottom() - margin)
    edges |= Qt::BottomEdge;
  return edges;
}

// The comparisons are exact, so a corner never matches a single side; no edges at all gives
// nullopt.
std::optional<Qt::CursorShape> MainWindow::_cursor_shape_for_edges(Qt::Edges edges) {
  if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
    return Qt::SizeHorCursor;
  if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
    return Qt::SizeVerCursor;
  if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
    return Qt::SizeFDiagCursor;
  if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
    return Qt::SizeBDiagCursor;
  return std::nullopt;
}

// Children inherit a cursor: one set on a container would show over everything in
// it. So only the widget under the pointer holds it, and a move anywhere outside the
// band takes it from whichever widget holds it.
void MainWindow::show_resize_cursor(QWidget *widget, std::optional<Qt::CursorShape> shape) {
  if (_resize_cursor_widget && (!shape || _resize_cursor_widget != widget))
    unset_resize_cursor(_resize_cursor_widget);
  _resize_cursor_widget = shape ? widget : nullptr;
  if (shape)
    widget->setCursor(*shape);
  else
    unset_resize_cursor(widget);
}

void MainWindow::_clear_resize_cursors() {
  unset_resize_cursor(this);
  // The search also finds widgets in child dialogs; those have another window() and are left
  // alone.
  for (QWidget *child : findChildren<QWidget *>())
    if (child->window() == this)
      unset_resize_cursor(child);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  return guarded(false, [&] {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show)
      if (auto *dialog = qobject_cast<QDialog *>(watched))
        localize_widget_tree(dialog, ui_language);
    if (!isVisible())
      return QMainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != this)
      return QMainWindow::eventFilter(watched, event);

    if (type == QEvent::MouseMove) {
      show_resize_cursor(widget, _cursor_shape_for_edges(_resize_edges_for_global_pos(global_point(event))));
    } else if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      const Qt::Edges edges = _resize_edges_for_global_pos(global_point(event));
      try {
        QWindow *handle = windowHandle();
        if (edges && handle != nullptr && handle->startSystemResize(edges)) {
          QTimer::singleShot(0, this, guarded_slot([this] { _clear_resize_cursors(); }));
          return true;
        }
      } catch (...) {
        // A resize that cannot be started leaves the press to the widget under it.
      }
    } else if (type == QEvent::MouseButtonRelease || type == QEvent::Leave) {
      _clear_resize_cursors();
    }
    return QMainWindow::eventFilter(watched, event);
  });
}

} // namespace nimbrel
