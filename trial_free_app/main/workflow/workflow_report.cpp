/*
 * Turns collected error texts into event lists and box text, and reports the exception that ended
 * an import.
 */
#include "trial_free_app/main/workflow/workflow_report.h"

#include <exception>

#include <QStringList>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/event_text.h"
#include "trial_free_app/main/core/message_box.h"
#include "trial_free_app/main/core/runtime_event_log.h"

namespace nimbrel {

Json event_text_list(const std::vector<std::string> &texts) {
  // Starts as an array so that a run without errors logs [] instead of null.
  Json list = Json::array();
  for (const std::string &text : texts)
    list.push_back(event_text(text));
  return list;
}

QString joined_lines(const std::vector<std::string> &texts) {
  QStringList lines;
  for (const std::string &text : texts)
    lines << QString::fromStdString(text);
  return lines.join('\n');
}

void show_plain_warning(QWidget *parent, const QString &title, const QString &text) {
  // The explicit format keeps Qt from reading something like <b> in a text as markup.
  show_warning(parent, title, text, MessageBoxOptions{QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText});
}

void report_import_failure(QWidget *parent, const char *failure_event, const QString &title) {
  // Must be called inside a catch block, since elsewhere there is no current exception to report.
  const std::exception_ptr error = std::current_exception();
  write_runtime_event(failure_event, exception_fields(error));
  show_plain_warning(parent, title, QString::fromStdString(exception_message(error)));
}

} // namespace nimbrel
