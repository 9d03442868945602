#include "trial_free_app/main/core/module_setup.h"

#include "trial_free_app/common/platform.h"
#include "trial_free_app/main/core/coregraphics_api.h"
#include "trial_free_app/main/core/user32_api.h"

namespace nimbrel {
namespace {

struct ModuleSetup {
  ModuleSetup() {
    set_module_environment_defaults(IS_MACOS);
    user32_binding();
    coregraphics_binding();
  }
};

// Runs when the library is loaded, before the executable's own code.
const ModuleSetup module_setup;

} // namespace

void set_module_environment_defaults(bool is_macos) {
  if (is_macos)
    set_environment_default("QT_SCALE_FACTOR", "0.73");
}

} // namespace nimbrel
