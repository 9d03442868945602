#pragma once

#include <QString>

namespace nimbrel {

// The one style sheet of the interface, set on the main window; its widgets, dialogs
// and message boxes inherit it.
QString interface_style_sheet();

} // namespace nimbrel
