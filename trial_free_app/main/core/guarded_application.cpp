/*
 * Passes Qt event delivery through run_guarded, with false as the result when a handler lets an
 * error escape.
 */
#include "trial_free_app/main/core/guarded_application.h"

namespace nimbrel {

GuardedApplication::GuardedApplication(int &argc, char **argv, ErrorSink sink)
    : QApplication(argc, argv), sink_(sink) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
  return run_guarded(sink_, false, [&] { return QApplication::notify(receiver, event); });
}

} // namespace nimbrel
