/*
 * Makes an ffmpeg output file appear whole or not at all. An empty temporary sibling is created,
 * its path ends the command line, and a rename puts it in place after exit code 0 and the caller's
 * check. One name function builds the temporary name, the other recovers the output's name from
 * it.
 */
#include "trial_free_app/main/store/ffmpeg_output.h"

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel {
namespace fs = std::filesystem;

fs::path ffmpeg_temp_output_path(const fs::path &output, std::string_view token) {
  fs::path name = output.stem();
  name += "." + std::string(token) + TEMPORARY_SUFFIX;
  name += output.extension();
  return output.parent_path() / name;
}

std::optional<std::string> ffmpeg_output_name_of_temporary(std::string_view name, std::string_view extension) {
  // With ".wav" as extension, "shot.<token>.tmp.wav" gives "shot" here and "shot.wav" as the
  // result.
  const auto stem = temporary_target_name(name, TEMPORARY_SUFFIX + std::string(extension));
  if (!stem)
    return std::nullopt;
  return std::string(*stem) + std::string(extension);
}

std::string ffmpeg_path_argument(const fs::path &path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return path_to_text(error ? path : absolute);
}

FfmpegOutput run_ffmpeg_into(std::vector<std::string> command, const fs::path &output, double timeout_seconds,
                             bool (*is_complete)(const fs::path &)) {
  FfmpegOutput result;
  fs::path temp;
  try {
    temp = create_empty_temporary_file([&](std::string_view token) { return ffmpeg_temp_output_path(output, token); });
  } catch (const FileSystemError &) {
    return result; // no run: its output could not be made
  }
  // The file already exists by now, so `command` must carry ffmpeg's overwrite option: with the
  // null device as input, ffmpeg cannot ask.
  command.push_back(ffmpeg_path_argument(temp));
  result.run = run_ffmpeg(command, timeout_seconds);
  try {
    if (result.run && result.run->exit_code == 0 && is_complete(temp)) {
      replace_file(temp, output);
      result.written = true;
    }
  } catch (const FileSystemError &) {
    result.written = false;
  }
  std::error_code ignored;
  // Once renamed, nothing is left under the temporary name to remove.
  if (!result.written)
    fs::remove(temp, ignored);
  return result;
}

} // namespace nimbrel
