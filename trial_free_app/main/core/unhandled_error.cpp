/*
 * Leads errors that nobody caught into the runtime event log. Installing the hook puts a terminate
 * handler and a Qt message handler in front of the ones set before; each logs first and then
 * passes control on to its predecessor.
 */
#include "trial_free_app/main/core/unhandled_error.h"

#include <cstdio>

#include <QtGlobal>

#include "trial_free_app/main/core/runtime_event_log.h"

namespace nimbrel {
namespace {

std::terminate_handler previous_terminate = nullptr;
QtMessageHandler previous_message_handler = nullptr;

void report_on_stderr(const std::string &traceback) {
  std::fprintf(stderr, "Unhandled error:\n%s\n", traceback.c_str());
  std::fflush(stderr);
}

[[noreturn]] void terminate_logged() noexcept {
  // std::terminate can also be called with no exception in flight; then there is nothing to log.
  // The abort at the end covers a missing predecessor and one that returns.
  if (const std::exception_ptr error = std::current_exception())
    log_unhandled_exception(error);
  if (previous_terminate != nullptr)
    previous_terminate();
  std::abort();
}

// Qt ends the program after a fatal message (no display, no platform plugin); it
// is logged like an error first.
void handle_qt_message(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (type == QtFatalMsg) {
    const std::string text = message.isEmpty() ? std::string("Qt fatal error") : message.toStdString();
    write_runtime_event(
        "unhandled_exception",
        Json{{"exception_type", "QtFatalError"}, {"exception", text}, {"traceback", "QtFatalError: " + text}});
  }
  if (previous_message_handler != nullptr)
    previous_message_handler(type, context, message);
}

} // namespace

void log_unhandled_exception(std::exception_ptr error) noexcept {
  try {
    const Json fields = exception_fields(error);
    write_runtime_event("unhandled_exception", fields);
    report_on_stderr(fields["traceback"].get<std::string>());
  } catch (...) {
    // The terminate handler calls this function, so a second error must not escape; a fixed line
    // needs no allocation for its text.
    std::fputs("Unhandled error (it could not be described)\n", stderr);
  }
}

void install_unhandled_error_hook() {
  // Without this test a second call would store terminate_logged as its own predecessor, and it
  // would call itself without end.
  if (std::get_terminate() != &terminate_logged)
    previous_terminate = std::set_terminate(&terminate_logged);
  static const bool message_handler_installed = [] {
    previous_message_handler = qInstallMessageHandler(&handle_qt_message);
    return true;
  }();
  (void)message_handler_installed;
}

} // namespace nimbrel
