#pragma once

#include <optional>

#include <QFrame>
#include <QPoint>

namespace nimbrel {

// The frameless shortcut dialog's own title bar: a fixed caption and a close control
// that rejects the dialog. A left-button drag moves the dialog.
class ShortcutDialogTitleBar : public QFrame {
  Q_OBJECT

public:
  explicit ShortcutDialogTitleBar(QWidget *parent = nullptr);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  // The cursor's offset from the dialog's frame corner during a manual drag.
  std::optional<QPoint> _drag_offset;
};

} // namespace nimbrel
