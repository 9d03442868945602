#pragma once

// What loading the application library does once, before `main` runs: the macOS
// interface scale default and the native bindings of the system-wide shortcut.
namespace nimbrel {

// On macOS QT_SCALE_FACTOR becomes "0.73" when it is absent (an empty value counts
// as present); other platforms leave it alone.
void set_module_environment_defaults(bool is_macos);

} // namespace nimbrel
