/*
 * Controls which ffmpeg the tests find by pointing PATH at a private folder that holds a logging
 * shell script or nothing. The script appends its arguments to calls.log, and calls() turns that
 * log back into one list per run. A separate helper uses the real ffmpeg to make a tone.
 */
#include "tests/store/store_test_support.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "trial_free_app/main/core/constants.h"
#include "trial_free_app/main/store/ffmpeg_runner.h"

namespace nimbrel::testing {
namespace fs = std::filesystem;

const char FAKE_WAV_BODY[] =
    "printf 'RIFF\\050\\000\\000\\000WAVEfmt \\020\\000\\000\\000\\001\\000\\002\\000\\200\\273\\000\\000"
    "\\000\\356\\002\\000\\004\\000\\020\\000data\\004\\000\\000\\000\\000\\000\\000\\000' > \"$out\"";

void write_script(const fs::path &path, const std::string &body) {
  // The script sets its own PATH because the caller's may hold only the fake's folder, and a body
  // that runs sleep must still find it.
  write_text_file(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// folder_ is declared before path_, so it exists when PATH is set and outlives that setting.
FakeFfmpeg::FakeFfmpeg(const std::string &body) : path_("PATH", folder_.path().string()) { set_body(body); }

void FakeFfmpeg::set_body(const std::string &body) {
  const std::string log = (folder_.path() / "calls.log").string();
  // The log is only appended to, so runs from before a set_body still count. The empty loop leaves
  // the last argument in $out.
  write_script(path(), "for arg in \"$@\"; do printf '%s\\n' \"$arg\" >> '" + log + "'; done\n" +
                           "printf -- '--end--\\n' >> '" + log + "'\n" + "for out; do :; done\n" + body);
}

std::vector<std::vector<std::string>> FakeFfmpeg::calls() const {
  // Each end mark opens a new list, so two runs leave three, the last one empty. Dropping it also
  // gives no lists when nothing was logged.
  std::vector<std::vector<std::string>> calls(1);
  std::istringstream lines(read_text_file(folder_.path() / "calls.log"));
  for (std::string line; std::getline(lines, line);) {
    if (line == "--end--")
      calls.emplace_back();
    else
      calls.back().push_back(line);
  }
  calls.pop_back();
  return calls;
}

NoFfmpeg::NoFfmpeg() : path_("PATH", folder_.path().string()) {}

} // namespace nimbrel::testing

namespace nimbrel::testing {

// A failed ASSERT ends only this helper; the calling test goes on.
void make_tone(const std::filesystem::path &path, double seconds, int sample_rate, int channels) {
  const auto ffmpeg = bundled_ffmpeg_path();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed";
  const auto run = run_ffmpeg(
      {ffmpeg->string(), "-v", "error", "-y", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=" + std::to_string(sample_rate) + ":duration=" + std::to_string(seconds), "-ac",
       std::to_string(channels), "-acodec", "pcm_s16le", path.string()},
      60);
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exit_code, 0) << run->standard_error;
}

} // namespace nimbrel::testing
