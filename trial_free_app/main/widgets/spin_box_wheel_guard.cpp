#include "trial_free_app/main/widgets/spin_box_wheel_guard.h"

#include <QAbstractSpinBox>
#include <QEvent>

#include "trial_free_app/main/core/unhandled_error.h"

namespace nimbrel {
namespace {

// Filters the wheel events of the box it belongs to.
class WheelGuard : public QObject {
public:
  explicit WheelGuard(QAbstractSpinBox *box) : QObject(box), box_(box) {}

  bool eventFilter(QObject *watched, QEvent *event) override {
    return guarded(false, [&] {
      if (watched != box_ || event->type() != QEvent::Wheel || box_->hasFocus())
        return false;
      // Handled here but not accepted: Qt offers the event to the box's parents.
      event->ignore();
      return true;
    });
  }

private:
  QAbstractSpinBox *box_;
};

} // namespace

void let_wheel_pass_unless_focused(QAbstractSpinBox *box) {
  box->setFocusPolicy(Qt::StrongFocus);
  box->installEventFilter(new WheelGuard(box));
}

} // namespace nimbrel
