/*
 * Turns a sound file into a copy in the managed audio folder, named by the source's cache token
 * and suffix. A source already there, or an existing copy of equal size, is used without copying.
 * File-system errors while sizing or copying fall back to the source, so a returned path need not
 * lie in the managed folder.
 */
#include "trial_free_app/main/store/managed_audio_copy.h"

#include <QString>

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

void throw_if(const std::error_code &error, const fs::path &path) {
  if (error)
    throw FileSystemError(error, path);
}

uintmax_t file_size_of(const fs::path &path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  throw_if(error, path);
  return size;
}

} // namespace

std::string managed_copy_suffix(const fs::path &file_path) {
  const std::string name = path_to_text(file_path.filename());
  const size_t dot = name.rfind('.');
  // The last dot counts, so "a.tar.gz" gives ".gz", while ".wav" and "shot." give ".bin".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return ".bin";
  return QString::fromStdString(name.substr(dot)).toLower().toStdString();
}

std::optional<fs::path> local_audio_source_path(const fs::path &file_path) {
  if (file_path.empty())
    return std::nullopt;
  const fs::path source = lexically_normal_path(path_to_text(file_path));
  if (!is_existing_file(source))
    return std::nullopt;
  const fs::path folder = audio_source_dir();
  if (lies_under(source, folder))
    return source; // already a managed copy: copying it again would store the sound twice
  // Stands outside the try block, so a failure here reaches the caller instead of falling back to
  // the source.
  create_folders(folder);
  const fs::path target = folder / path_from_text(audio_cache_token(source) + managed_copy_suffix(source));
  try {
    const uintmax_t size = file_size_of(source);
    // Only sizes are compared, not bytes; a target of another size is replaced by the copy below.
    if (is_existing_file(target) && file_size_of(target) == size)
      return target;
    copy_file_atomically(canonical_path(source), target); // the user's sound, through a link to it
    return target;
  } catch (const FileSystemError &) {
    return source;
  }
}

} // namespace nimbrel
