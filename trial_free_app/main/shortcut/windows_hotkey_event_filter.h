#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

namespace nimbrel {

class InsertHotkey;

// On Windows, takes the insert hotkey's WM_HOTKEY messages as Qt's event loop meets
// them and hands each to the shortcut's trigger; every other native event passes on.
// Destroying it removes it from the application.
class TrialWindowsHotkeyEventFilter : public QAbstractNativeEventFilter {
public:
  explicit TrialWindowsHotkeyEventFilter(InsertHotkey &window);

  bool nativeEventFilter(const QByteArray &event_type, void *message, qintptr *result) override;

private:
  InsertHotkey &_window;
};

} // namespace nimbrel
