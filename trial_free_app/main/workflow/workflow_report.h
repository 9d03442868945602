#pragma once

#include <string>
#include <vector>

#include <QString>

#include "trial_free_app/common/json_text.h"

class QWidget;

// Pieces the asset actions share: error lists for events and boxes, and the failure
// path of a whole import.
namespace nimbrel {

// Texts as a JSON list for an event (ill-formed UTF-8 made writable).
Json event_text_list(const std::vector<std::string> &texts);

// The texts one per line.
QString joined_lines(const std::vector<std::string> &texts);

// A warning whose text may hold what Resolve sent: shown as plain text.
void show_plain_warning(QWidget *parent, const QString &title, const QString &text);

// Logs `failure_event` with the error of the running catch block and shows a warning
// titled `title` with the error's own text.
void report_import_failure(QWidget *parent, const char *failure_event, const QString &title);

} // namespace nimbrel
