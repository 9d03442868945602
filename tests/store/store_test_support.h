#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/json_text.h"

// Shared pieces of the store and media tests.
namespace nimbrel::testing {

// A stand-in for ffmpeg: a shell script named "ffmpeg", alone on the search path for
// the fake's lifetime. It logs its arguments, then runs `body`, in which $out is its
// last argument (the output file).
class FakeFfmpeg {
public:
  explicit FakeFfmpeg(const std::string &body = "exit 0");
  void set_body(const std::string &body);
  std::filesystem::path path() const { return folder_.path() / "ffmpeg"; }
  // The argument lists of every run so far, without the program.
  std::vector<std::vector<std::string>> calls() const;

private:
  TempDir folder_;
  ScopedEnv path_;
};

// A search path holding no ffmpeg for the guard's lifetime.
class NoFfmpeg {
public:
  NoFfmpeg();

private:
  TempDir folder_;
  ScopedEnv path_;
};

// Body for FakeFfmpeg that writes to $out a 48 kHz stereo 16-bit WAV file of one
// sample frame (48 bytes).
extern const char FAKE_WAV_BODY[];

// Makes an executable shell script.
void write_script(const std::filesystem::path &path, const std::string &body);

} // namespace nimbrel::testing

namespace nimbrel::testing {

// A sine tone made by the real ffmpeg (16-bit PCM WAV).
void make_tone(const std::filesystem::path &path, double seconds, int sample_rate, int channels);

} // namespace nimbrel::testing
