#pragma once

#include <filesystem>
#include <vector>

namespace nimbrel {

// Copies the folder `source` with everything below it into `target`, which may
// exist: missing folders are made, regular files are copied with their content and
// modification time over files of the same name, and nothing is deleted. Links (to
// files or folders, inside the tree or outside it) and special files (FIFOs, sockets,
// devices) are skipped, never followed or opened; they are given back, in the order
// met. A file that fails does not stop the rest; afterwards one FileSystemError names
// the first ten failures and counts the rest. A folder that lies inside one being
// written (the target inside the source) is such a failure, not copied into itself.
std::vector<std::filesystem::path> copy_folder_tree(const std::filesystem::path &source,
                                                    const std::filesystem::path &target);

} // namespace nimbrel
