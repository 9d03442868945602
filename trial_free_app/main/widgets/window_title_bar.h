#pragma once

#include <optional>

#include <QFrame>
#include <QPoint>

class QLabel;
class QPushButton;
class QToolButton;

namespace nimbrel {

// The frameless window's own title strip: caption, language toggle and the three
// window controls. A left drag moves the window (by the window system when it can,
// else by hand); a left double-click maximizes or restores it.
class WindowTitleBar : public QFrame {
  Q_OBJECT

public:
  explicit WindowTitleBar(QWidget *parent = nullptr);

  // The maximize control's glyph: "▣" while the window is maximized, else "□".
  void sync_window_state();
  void toggle_maximize_restore();

  QLabel *title_label = nullptr;
  QPushButton *language_button = nullptr;
  QToolButton *minimize_button = nullptr;
  QToolButton *maximize_button = nullptr;
  QToolButton *close_button = nullptr;

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  void _build_children();

  // While a manual drag runs: the cursor's global position at the press minus the
  // window frame's top-left corner.
  std::optional<QPoint> _drag_offset;
};

} // namespace nimbrel
