#pragma once

#include <filesystem>

namespace nimbrel {

// Copies the folder `source` with everything below it into `target`, which may
// exist: missing folders are made, files are copied with their content and
// modification time over files of the same name, nothing is deleted, and a link is
// copied as what it points to. A file that fails does not stop the rest; afterwards
// one FileSystemError names every failure. A link back to a folder being copied is
// such a failure, not followed.
void copy_folder_tree(const std::filesystem::path &source, const std::filesystem::path &target);

} // namespace nimbrel
