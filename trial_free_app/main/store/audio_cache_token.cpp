/*
 * Derives the token that ties cache files to one state of a sound file, and recognises names that
 * carry one. Size and modification time are hashed with the path, so a changed sound normally gets
 * a new token.
 */
#include "trial_free_app/main/store/audio_cache_token.h"

#include <QCryptographicHash>

#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/temporary_names.h"

namespace nimbrel {
namespace fs = std::filesystem;
namespace {

constexpr int TOKEN_LENGTH = 24;

// "<canonical path>|<size>|<mtime ns>", or nothing when the file cannot be examined.
std::optional<std::string> file_state_text(const fs::path &file_path) {
  std::error_code error;
  const auto size = fs::file_size(file_path, error);
  const auto modified = modification_time_ns(file_path);
  if (error || !modified)
    return std::nullopt;
  try {
    return path_to_text(canonical_path(file_path)) + "|" + std::to_string(size) + "|" + std::to_string(*modified);
  } catch (const FileSystemError &) {
    // A path that cannot be made canonical counts as not examined, so the token is then made from
    // the path's text.
    return std::nullopt;
  }
}

} // namespace

std::string audio_cache_token(const fs::path &file_path) {
  const std::string text = file_state_text(file_path).value_or(path_to_text(file_path));
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256);
  return digest.toHex().left(TOKEN_LENGTH).toStdString();
}

bool is_cache_file_name(std::string_view name) {
  // The length test comes first so that name[24] exists.
  return name.size() > TOKEN_LENGTH && name[TOKEN_LENGTH] == '_' && is_lower_hex_text(name.substr(0, TOKEN_LENGTH));
}

} // namespace nimbrel
