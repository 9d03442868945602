#include "trial_free_app/tamsel/bridge_folder.h"

#include <cerrno>
#include <string>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/tamsel/client_messages.h"
#include "trial_free_app/tamsel/trial_backend_error.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nimbrel {
namespace fs = std::filesystem;

void prepare_bridge_folder(const fs::path &folder) {
#ifdef _WIN32
  create_folders(folder);
#else
  if (folder.has_parent_path())
    create_folders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw FileSystemError::from_errno(folder);
#endif
  check_bridge_folder(folder);
}

void check_bridge_folder(const fs::path &folder) {
#ifdef _WIN32
  (void)folder;
#else
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0)
    return; // missing, or not to be examined: the files in it fail on their own
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    throw TrialBackendError(MESSAGE_FOREIGN_BRIDGE_FOLDER + path_to_text(folder));
#endif
}

} // namespace nimbrel
