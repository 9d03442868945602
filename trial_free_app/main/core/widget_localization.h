#pragma once

#include <string_view>

class QWidget;

namespace nimbrel {

// Re-texts `root` and every widget below it into `language`: label and push/tool
// button texts, every tooltip and dialog titles, each set only when it changes. A
// widget whose property "skipUiTranslation" is set is passed over; its children are
// not.
void localize_widget_tree(QWidget *root, std::string_view language);

} // namespace nimbrel
