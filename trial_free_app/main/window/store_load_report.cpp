#include "trial_free_app/main/window/store_load_report.h"

#include <exception>
#include <filesystem>

#include <QString>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/store/local_store.h"

namespace nimbrel {
namespace {

// The error nested in `error`; null when it holds none.
std::exception_ptr nested_cause(std::exception_ptr error) {
  if (!error)
    return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &outer) {
    if (const auto *nested = dynamic_cast<const std::nested_exception *>(&outer))
      return nested->nested_ptr();
  } catch (...) {
  }
  return nullptr;
}

// "<file name>：<failure>" on a line of its own; nothing without a failure.
QString cause_line(const std::filesystem::path &file, std::exception_ptr failure) {
  if (!failure)
    return {};
  return "\n" + path_to_qstring(file.filename()) + "：" + QString::fromStdString(exception_message(failure));
}

// The load error holds the copy's failure, which holds the main file's own: the main
// file's line comes first, then the copy's.
void show_load_failure(std::exception_ptr error) {
  const std::filesystem::path main_file = local_store_path();
  QString text = QString::fromStdString(exception_message(error)) + "\n\n資料位置：" + path_to_qstring(main_file);
  const std::exception_ptr copy_failure = nested_cause(error);
  const QString causes =
      cause_line(main_file, nested_cause(copy_failure)) + cause_line(last_good_store_path(main_file), copy_failure);
  if (!causes.isEmpty())
    text += "\n\n錯誤：" + causes;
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
