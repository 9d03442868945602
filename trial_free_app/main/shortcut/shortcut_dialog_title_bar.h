#pragma once

#include <QFrame>

#include "trial_free_app/main/widgets/title_bar_drag.h"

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
  TitleBarDrag _drag;
};

} // namespace nimbrel
