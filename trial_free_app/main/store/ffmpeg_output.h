#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trial_free_app/main/store/ffmpeg_runner.h"

// ffmpeg runs that make one file: ffmpeg writes a temporary sibling of the file,
// which takes the file's name only once the run succeeded and the result passed its
// check. A failed, crashed or killed run leaves nothing behind under either name.
namespace nimbrel {

struct FfmpegOutput {
  std::optional<FfmpegRun> run; // nullopt when no run result came back
  bool written = false;         // the file is in place
};

// "<stem>.<token>.tmp<extension>" beside `output`; the extension stays last, so that
// ffmpeg still picks the format from it.
std::filesystem::path ffmpeg_temp_output_path(const std::filesystem::path &output, std::string_view token);
// The output's file name, "<stem><extension>", in the name of one of its temporary
// files, when `name` is "<stem>.<token>.tmp<extension>" with a token of
// temporary_token's kind.
std::optional<std::string> ffmpeg_output_name_of_temporary(std::string_view name, std::string_view extension);

// The absolute text of a path given to ffmpeg, so that no path reads as an option.
std::string ffmpeg_path_argument(const std::filesystem::path &path);

// Runs `command` with the temporary output's path appended as the last argument. That
// file is made new and empty under a random token first, so that what stands at a
// name ffmpeg would write to (a link) is never written through.
FfmpegOutput run_ffmpeg_into(std::vector<std::string> command, const std::filesystem::path &output,
                             double timeout_seconds, bool (*is_complete)(const std::filesystem::path &));

} // namespace nimbrel
