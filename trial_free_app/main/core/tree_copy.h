#pragma once

#include <filesystem>

namespace nimbrel {

// Copies the folder `source` with everything below it into `target`, which may
// exist: missing folders are made, files are copied with their content and
// modification time over files of the same name, nothing is deleted, and a link is
// copied as what it points to. A file that fails does not stop the rest; afterwards
// one FileSystemError names the first ten failures and counts the rest. A link back
// to a folder being copied, a folder inside one being written, and a link into
// `written_root` (the folder the copy writes into, e.g. the data folder) are such
// failures, not followed.
void copy_folder_tree(const std::filesystem::path &source, const std::filesystem::path &target,
                      const std::filesystem::path &written_root);

} // namespace nimbrel
