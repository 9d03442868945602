#include "trial_free_app/main/core/user32_api.h"

namespace nimbrel {

// Windows builds bind user32 in user32_api_windows.cpp.
#ifndef _WIN32
User32Api *user32_binding() { return nullptr; }
#endif

} // namespace nimbrel
