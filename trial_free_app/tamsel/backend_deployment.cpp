#include "trial_free_app/tamsel/backend_deployment.h"

#include "trial_free_app/tamsel/trial_backend_error.h"

namespace nimbrel {

std::filesystem::path _resource_root() { return {}; }
std::filesystem::path bundled_backend_dir() { return {}; }

std::pair<bool, std::filesystem::path> install_trial_backend() {
  throw TrialBackendError("免費版 EXE 缺少 backend 元件：Tessora_FreeBackendProbe.scriptlib");
}

} // namespace nimbrel
