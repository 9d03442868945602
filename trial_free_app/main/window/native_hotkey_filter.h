#pragma once

#include <memory>

class QAbstractNativeEventFilter;

namespace nimbrel {

class MainWindow;

// The filter that hands the insert hotkey's Windows messages to `window`; made only
// on Windows, where the constructor installs it on the application.
std::unique_ptr<QAbstractNativeEventFilter> make_native_hotkey_filter(MainWindow &window);

} // namespace nimbrel
