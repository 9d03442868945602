#pragma once

#include <array>
#include <filesystem>
#include <utility>

#include "trial_free_app/common/platform.h"
#include "trial_free_app/tamsel/tamsel_export.h"

// Copies the scripts that run inside Resolve into Resolve's Fusion Scripts folder.
namespace nimbrel {

// Deployed in this order.
inline constexpr std::array<const char *, 4> BACKEND_FILE_NAMES = {
    "Tessora_FreeBackendProbe.scriptlib",
    "Tessora_FreeBackendLauncher.py",
    "Tessora_FreeBackendProbe.py",
    "resolve_backend_protocol.py",
};

// Packaged: the folder the resources were installed to. Otherwise the folder of the
// Tamsel library, absolute with links resolved.
TAMSEL_API std::filesystem::path _resource_root();
// `_resource_root()/trial_backend` when that folder exists, else `trial_backend` beside
// the Tamsel library (not checked).
TAMSEL_API std::filesystem::path bundled_backend_dir();

// Resolve's per-user Fusion Scripts folder. macOS: ~/Library/Application
// Support/Blackmagic Design/DaVinci Resolve/Fusion/Scripts. Windows: APPDATA (trimmed)
// then Blackmagic Design/DaVinci Resolve/Support/Fusion/Scripts; throws
// TrialBackendError when APPDATA is blank. Linux: ~/.local/share/DaVinciResolve/Fusion/
// Scripts, the folder Resolve reads there.
TAMSEL_API std::filesystem::path resolve_scripts_folder(PlatformKind platform = NATIVE_PLATFORM);

// (updated, target folder): updated is true when any file was written. A target whose
// bytes already match is left alone; any other is written to
// `<name>.<token>.tessora_trial_tmp` and renamed into place. The temporary files of the
// scripts that a killed start left there are removed first. Throws TrialBackendError
// when APPDATA is blank (on Windows) or a script is missing, FileSystemError otherwise.
TAMSEL_API std::pair<bool, std::filesystem::path> install_trial_backend();
// The same, with the scripts taken from `source_folder`, into the folder of `platform`.
TAMSEL_API std::pair<bool, std::filesystem::path> install_trial_backend_from(const std::filesystem::path &source_folder,
                                                                             PlatformKind platform = NATIVE_PLATFORM);

} // namespace nimbrel
