#pragma once

#include <array>
#include <filesystem>
#include <utility>

// Copies the scripts that run inside Resolve into Resolve's Fusion Scripts folder.
namespace nimbrel {

inline constexpr std::array<const char *, 4> BACKEND_FILE_NAMES = {
    "Tessora_FreeBackendProbe.scriptlib",
    "Tessora_FreeBackendLauncher.py",
    "Tessora_FreeBackendProbe.py",
    "resolve_backend_protocol.py",
};

std::filesystem::path _resource_root();
std::filesystem::path bundled_backend_dir();

// (updated, target folder): updated is true when any file was written. Throws
// TrialBackendError or FileSystemError.
std::pair<bool, std::filesystem::path> install_trial_backend();

} // namespace nimbrel
