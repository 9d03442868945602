#include "trial_free_app/main/core/coregraphics_api.h"

namespace nimbrel {

// macOS builds bind CoreGraphics in coregraphics_api_macos.cpp.
#ifndef __APPLE__
CoreGraphicsApi *coregraphics_binding() { return nullptr; }
#endif

} // namespace nimbrel
