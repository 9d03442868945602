/*
 * Loads the store and, on failure, shows the error together with the store's location before
 * passing the same error on.
 */
#include "trial_free_app/main/window/store_load_report.h"

#include <QString>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {

// The message of the innermost cause of `error`.
std::string innermost_cause(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &outer) {
    try {
      // Returns normally when nothing is nested in `outer`; the recursion then ends and the
      // message of this level is the result.
      std::rethrow_if_nested(outer);
    } catch (...) {
      return innermost_cause(std::current_exception());
    }
  } catch (...) {
  }
  return exception_message(error);
}

void show_load_failure(std::exception_ptr error) {
  QString text =
      QString::fromStdString(exception_message(error)) + "\n\n資料位置：" + path_to_qstring(local_store_path());
  const std::string cause = innermost_cause(error);
  // An error without a nested cause is its own innermost cause; the comparison keeps its message
  // from appearing twice.
  if (cause != exception_message(error))
    text += "\n\n錯誤：" + QString::fromStdString(cause);
  show_critical(nullptr, STORE_LOAD_FAILED_TITLE, text, {QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
}

} // namespace

Json load_store_or_report() {
  try {
    return load_local_store();
  } catch (...) {
    show_load_failure(std::current_exception());
    throw;
  }
}

} // namespace nimbrel
