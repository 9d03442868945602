#pragma once

#include <QApplication>

#include "trial_free_app/common/guarded_call.h"

namespace nimbrel {

// The safety net: an error that escapes an event handler anyway ends that event and
// goes to the sink instead of ending the program.
class GuardedApplication : public QApplication {
public:
  GuardedApplication(int &argc, char **argv, ErrorSink sink);
  bool notify(QObject *receiver, QEvent *event) override;

private:
  ErrorSink sink_;
};

} // namespace nimbrel
