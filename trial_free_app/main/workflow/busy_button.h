#pragma once

#include <QPointer>
#include <QPushButton>

namespace nimbrel {

// A long action's button while it runs: disabled with a busy caption, painted at once
// (one pass of pending events), and given back its caption, then enabled, when the
// guard ends on any path. A box shown inside the guard's scope thus closes first.
class BusyButton {
public:
  BusyButton(QPushButton *button, const QString &busy_caption);
  ~BusyButton();
  BusyButton(const BusyButton &) = delete;
  BusyButton &operator=(const BusyButton &) = delete;

private:
  QPointer<QPushButton> button_;
  QString saved_caption_;
};

} // namespace nimbrel
