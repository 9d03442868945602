#pragma once

namespace nimbrel {

// What the title bar's language button needs of the window that holds it: the
// window switches the interface language and applies it. The main window
// implements it; the bar finds it through its top-level window at click time.
class LanguageToggle {
public:
  virtual ~LanguageToggle() = default;
  virtual void toggle_ui_language() = 0;
};

} // namespace nimbrel
