/*
 * Locates the running executable through the operating system and works out the folders that
 * belong to it. The chain runs from the raw path through link resolution to the parent folder,
 * where a marker file decides between the installed and the development layout. Nothing is cached,
 * so each call of the free functions examines the disk again.
 */
#include "trial_free_app/common/running_mode.h"

#include <system_error>

#include "trial_free_app/common/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

fs::path resolved(const fs::path &path) {
  // The part of the path that does not exist is kept as written. On an error the caller gets the
  // path unchanged, which may then still be relative.
  std::error_code error;
  fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : result;
}

fs::path raw_executable_path() {
#if defined(_WIN32)
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
  return fs::path(std::wstring(buffer, length));
#elif defined(__APPLE__)
  char buffer[4096];
  uint32_t size = sizeof buffer;
  return _NSGetExecutablePath(buffer, &size) == 0 ? fs::path(buffer) : fs::path();
#else
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
#endif
}

} // namespace

fs::path executable_path() { return resolved(raw_executable_path()); }

fs::path executable_folder() { return executable_path().parent_path(); }

bool is_packaged_run() { return running_layout().packaged; }

RunningLayout running_layout() {
  fs::path folder = executable_folder();
  // The marker is looked up before the folder is moved into the result.
  const bool packaged = is_existing_file(folder / NIMBREL_PACKAGED_MARKER);
  return {packaged, std::move(folder)};
}

fs::path RunningLayout::resource_folder() const {
  // The name means the stored field here, which hides the free function, so the disk is not
  // examined again. Installed in /opt/app, this gives /opt/app and source_root gives /opt.
  return packaged ? executable_folder : fs::path(NIMBREL_SOURCE_DIR) / "resources";
}

fs::path RunningLayout::source_root() const {
  return packaged ? executable_folder.parent_path() : fs::path(NIMBREL_SOURCE_DIR);
}

fs::path resource_folder() { return running_layout().resource_folder(); }

fs::path source_root() { return running_layout().source_root(); }

fs::path module_folder(const void *address_in_module) {
#ifdef _WIN32
  HMODULE module = nullptr;
  // The first flag makes the second argument an address inside the module instead of a name, hence
  // the cast. The other leaves the reference count alone, so the handle must not be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(address_in_module), &module);
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(module, buffer, 32768);
  return resolved(fs::path(std::wstring(buffer, length))).parent_path();
#else
  Dl_info info{};
  if (dladdr(address_in_module, &info) == 0 || info.dli_fname == nullptr)
    return executable_folder();
  return resolved(fs::path(info.dli_fname)).parent_path();
#endif
}

} // namespace nimbrel
