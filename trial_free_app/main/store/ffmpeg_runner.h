#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Finding the ffmpeg program and running one command line of it.
namespace nimbrel {

// Longest waits of the two callers, in seconds.
inline constexpr double WAVEFORM_FFMPEG_TIMEOUT_SECONDS = 30.0;
inline constexpr double PREPARED_AUDIO_FFMPEG_TIMEOUT_SECONDS = 90.0;

struct FfmpegRun {
  int exit_code = 0;           // a child ended by a signal gives minus the signal (never 0)
  std::string standard_output; // raw bytes
  std::string standard_error;  // raw bytes
};

// The ffmpeg to use: the copy shipped under "tools/ffmpeg" of `resource_folder` when
// it is a regular file, else the first "ffmpeg" on the search path. Looked up anew
// at every call; nullopt when there is none.
std::optional<std::filesystem::path> find_ffmpeg_executable(const std::filesystem::path &resource_folder);
// find_ffmpeg_executable of the program's resource folder.
std::optional<std::filesystem::path> bundled_ffmpeg_path();

// Runs command[0] with the other elements as its arguments, no shell, standard input
// from the null device, both outputs captured. Waits at most `timeout_seconds`; a
// child still running then is killed and waited for. nullopt when the child cannot
// be started, an argument holds a NUL or is not UTF-8, or the time-out passes.
std::optional<FfmpegRun> run_ffmpeg(const std::vector<std::string> &command, double timeout_seconds) noexcept;

} // namespace nimbrel
