#include "trial_free_app/tamsel/backend_deployment.h"

#include <algorithm>
#include <string>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/leftover_files.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"
#include "trial_free_app/tamsel/trial_backend_error.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

constexpr char BACKEND_FOLDER_NAME[] = "trial_backend";
constexpr char DEPLOY_TEMP_SUFFIX[] = ".tessora_trial_tmp";
constexpr char MESSAGE_NO_APPDATA[] = "Windows APPDATA 路徑不存在，無法部署 Resolve backend。";
constexpr char MESSAGE_MISSING_FILE[] = "免費版 EXE 缺少 backend 元件：";

// Any function of this library: its address tells which file holds the library.
void tamsel_anchor() {}

fs::path tamsel_library_folder() { return module_folder(reinterpret_cast<const void *>(&tamsel_anchor)); }

} // namespace

fs::path resolve_scripts_folder(PlatformKind platform) {
  if (platform == PlatformKind::macos)
    return path_from_text(home_folder()) / "Library" / "Application Support" / "Blackmagic Design" / "DaVinci Resolve" /
           "Fusion" / "Scripts";
  if (platform == PlatformKind::other)
    return path_from_text(home_folder()) / ".local" / "share" / "DaVinciResolve" / "Fusion" / "Scripts";
  const std::string app_data = trimmed_environment_value("APPDATA");
  // An empty value would make the path below relative, and the files would land under the current
  // directory.
  if (app_data.empty())
    throw TrialBackendError(MESSAGE_NO_APPDATA);
  return path_from_text(app_data) / "Blackmagic Design" / "DaVinci Resolve" / "Support" / "Fusion" / "Scripts";
}

namespace {

// `<script>.<token>.tessora_trial_tmp`, the temporary file of one of the scripts.
bool is_deployment_leftover(const std::string &name) {
  const auto target = temporary_target_name(name, DEPLOY_TEMP_SUFFIX);
  return target && std::any_of(BACKEND_FILE_NAMES.begin(), BACKEND_FILE_NAMES.end(),
                               [&](const char *script) { return *target == script; });
}

// Writes the file unless its bytes already match; true when it was written.
bool deploy_file(const fs::path &source, const fs::path &target) {
  const std::string bytes = read_file_bytes(source);
  if (is_regular_file_entry(target) && file_holds_bytes(target, bytes))
    return false;
  write_file_atomically(target, bytes, Durability::durable, DEPLOY_TEMP_SUFFIX);
  return true;
}

} // namespace

fs::path _resource_root() {
  // A packaged run without a resource folder falls through to the library's folder, just as an
  // unpackaged run does.
  if (is_packaged_run()) {
    const fs::path folder = resource_folder();
    if (!folder.empty())
      return folder;
  }
  return tamsel_library_folder();
}

fs::path bundled_backend_dir() {
  const fs::path bundled = _resource_root() / BACKEND_FOLDER_NAME;
  // The fallback is not tested here; if it is absent too, the install throws at the first file
  // name.
  return is_existing_folder(bundled) ? bundled : tamsel_library_folder() / BACKEND_FOLDER_NAME;
}

std::pair<bool, fs::path> install_trial_backend() { return install_trial_backend_from(bundled_backend_dir()); }

std::pair<bool, fs::path> install_trial_backend_from(const fs::path &source_folder, PlatformKind platform) {
  const fs::path target_folder = resolve_scripts_folder(platform);
  create_folders(target_folder);
  // Every copy of the program the user runs deploys here: a younger temporary file may
  // be another start's, about to be renamed.
  remove_leftover_files(target_folder, is_deployment_leftover, SHARED_FOLDER_LEFTOVER_AGE);
  bool updated = false;
  for (const char *name : BACKEND_FILE_NAMES) {
    const fs::path source = source_folder / name;
    if (!is_existing_file(source))
      throw TrialBackendError(MESSAGE_MISSING_FILE + std::string(name));
    if (deploy_file(source, target_folder / name))
      updated = true;
  }
  return {updated, target_folder};
}

} // namespace nimbrel
