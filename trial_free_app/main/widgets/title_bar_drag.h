#pragma once

#include <optional>

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace nimbrel {

// Moves a frameless window by a left-button drag on its title bar: by the window
// system when it can start the move, else by hand, following the pointer.
class TitleBarDrag {
public:
  // Each returns whether it took the event; an event it leaves goes to the base class.
  bool press(QWidget *window, QMouseEvent *event);
  bool move(QWidget *window, QMouseEvent *event);
  bool release(QMouseEvent *event);

private:
  // While a manual drag runs: the cursor's global position at the press minus the
  // window frame's top-left corner.
  std::optional<QPoint> _drag_offset;
};

} // namespace nimbrel
