#pragma once

#include <filesystem>

// The two ways the program runs. Packaged: `cmake --install` laid the executable,
// both libraries and the resources flat in one folder and left a marker file beside
// the executable. Development: started from the build tree of the project.
namespace nimbrel {

// Path of the running executable, absolute with links resolved.
std::filesystem::path executable_path();
std::filesystem::path executable_folder();

// True when the marker file lies beside the executable.
bool is_packaged_run();

// The way this run lies on disk, examined once, for callers that need several of
// the folders below in one go.
struct RunningLayout {
  bool packaged;
  std::filesystem::path executable_folder;

  std::filesystem::path resource_folder() const;
  std::filesystem::path source_root() const;
};
RunningLayout running_layout();

// What the program ships: the executable's folder when packaged, else
// `<source>/resources`.
std::filesystem::path resource_folder();

// Fallbacks and development folders: the resource folder's parent when packaged,
// else the source tree.
std::filesystem::path source_root();

// Folder of the shared library (or executable) that holds `address_in_module`,
// absolute with links resolved.
std::filesystem::path module_folder(const void *address_in_module);

} // namespace nimbrel
