/*
 * Runs render_sfx_waveform_preview against a scripted ffmpeg, and in the last test against the
 * real one, and checks the picture path it returns, the arguments ffmpeg got and what is left in
 * the waveform cache folder. The fixture gives each of its tests a fresh sound file and works out
 * the cache path that the picture should get. The fake's call log shows whether a result came from
 * a new run or from the cache. Temporary names are forced through TemporaryTokens where a test has
 * to know them beforehand.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/temporary_tokens.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/ffmpeg_output.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/store/waveform_preview.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::write_text_file;

// Writes just the eight-byte PNG signature, which is enough for the preview to accept the output.
// The backslashes are doubled so that the shell's printf, not the C++ compiler, turns the escapes
// into bytes.
const char FAKE_PNG_BODY[] = "printf '\\211PNG\\r\\n\\032\\n' > \"$out\"";

class WaveformPreviewTest : public ::testing::Test {
protected:
  WaveformPreviewTest() { write_text_file(sound_, "RIFF----WAVE-sound"); }
  // The cache name joins the token of the managed audio path and the picture size. The optional
  // path is dereferenced unchecked, so sound_ must still resolve to a source when this is called.
  fs::path expected_picture() const {
    return waveform_cache_dir() / (audio_cache_token(*local_audio_source_path(sound_)) + "_320x96.png");
  }
  testing::IsolatedFolders folders_;
  testing::TempDir media_;
  // Initialized from media_, so it has to stay declared after it.
  fs::path sound_ = media_ / "hit.wav";
};

TEST_F(WaveformPreviewTest, RunsTheFixedCommandIntoATemporaryFileThenRenamesIt) {
  const testing::TemporaryTokens chosen(testing::TokenUse::first_attempt);
  testing::FakeFfmpeg ffmpeg(FAKE_PNG_BODY);
  const auto picture = render_sfx_waveform_preview(sound_);
  ASSERT_EQ(picture, expected_picture());
  ASSERT_EQ(ffmpeg.calls().size(), 1u);
  auto arguments = ffmpeg.calls()[0];
  const std::string output = arguments.back();
  // The output path is taken off and checked separately below, because it is a temporary name and
  // not part of the fixed command.
  arguments.pop_back();
  const std::vector<std::string> expected = {"-v",
                                             "error",
                                             "-y",
                                             "-i",
                                             local_audio_source_path(sound_)->string(),
                                             "-filter_complex",
                                             "[0:a:0]showwavespic=s=320x96:colors=0x7FE2A7:scale=sqrt[v]",
                                             "-map",
                                             "[v]",
                                             "-f",
                                             "image2",
                                             "-vcodec",
                                             "png",
                                             "-frames:v",
                                             "1",
                                             "-update",
                                             "1"};
  EXPECT_EQ(arguments, expected);
  EXPECT_EQ(fs::path(output), ffmpeg_temp_output_path(*picture, testing::CHOSEN_TEMPORARY_TOKEN)) << output;
  // A single entry under the final name shows that the temporary file was renamed, not copied and
  // left behind.
  EXPECT_EQ(folder_entries(waveform_cache_dir()), std::vector<std::string>{picture->filename().string()});
}

// ffmpeg writes only into a file made new for the run: a link planted at the first
// name the output tries is passed over for another, and one at every name it tries
// stops the run; neither is written through.
TEST_F(WaveformPreviewTest, ALinkAtTheOutputsTemporaryNameIsNeverWrittenThrough) {
  testing::FakeFfmpeg ffmpeg(FAKE_PNG_BODY);
  const fs::path outside = media_ / "outside.txt";
  write_text_file(outside, "outside");
  create_folders(waveform_cache_dir());
  const fs::path picture = expected_picture();
  const fs::path planted = ffmpeg_temp_output_path(picture, testing::CHOSEN_TEMPORARY_TOKEN);
  fs::create_symlink(outside, planted);
  {
    // Only the first attempt gets the planted name, so the second finds a free one. The block ends
    // this guard before the one for every attempt is set up.
    const testing::TemporaryTokens chosen(testing::TokenUse::first_attempt);
    EXPECT_EQ(render_sfx_waveform_preview(sound_), picture);
  }
  EXPECT_EQ(testing::read_text_file(outside), "outside");
  ASSERT_EQ(ffmpeg.calls().size(), 1u);
  EXPECT_NE(ffmpeg.calls()[0].back(), ffmpeg_path_argument(planted));
  EXPECT_TRUE(fs::is_symlink(planted));

  // Without this removal the cached picture would be returned and the refusal below would not be
  // tested.
  fs::remove(picture);
  const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
  EXPECT_EQ(render_sfx_waveform_preview(sound_), std::nullopt);
  EXPECT_EQ(ffmpeg.calls().size(), 1u) << "no second run without an output of its own";
  EXPECT_EQ(testing::read_text_file(outside), "outside");
  EXPECT_FALSE(fs::exists(picture));
}

TEST_F(WaveformPreviewTest, ACachedPictureIsSharedAndServedOnlyWhenFfmpegIsThere) {
  testing::FakeFfmpeg ffmpeg(FAKE_PNG_BODY);
  const auto picture = render_sfx_waveform_preview(sound_);
  ASSERT_TRUE(picture);
  fs::create_symlink(sound_, media_ / "same.wav"); // another record on the same managed copy
  EXPECT_EQ(render_sfx_waveform_preview(media_ / "same.wav"), picture);
  EXPECT_EQ(render_sfx_waveform_preview(sound_), picture);
  EXPECT_EQ(ffmpeg.calls().size(), 1u);
  // The picture is still in the cache, yet the answer is now empty: ffmpeg is looked for before
  // the cache is used.
  testing::NoFfmpeg none;
  EXPECT_EQ(render_sfx_waveform_preview(sound_), std::nullopt);
}

TEST_F(WaveformPreviewTest, NoFileOrAFailedRunGivesNoPictureAndLeavesNothing) {
  testing::FakeFfmpeg ffmpeg("exit 0");
  EXPECT_EQ(render_sfx_waveform_preview(""), std::nullopt);
  EXPECT_EQ(render_sfx_waveform_preview(media_ / "missing.wav"), std::nullopt);
  EXPECT_TRUE(ffmpeg.calls().empty());

  EXPECT_EQ(render_sfx_waveform_preview(sound_), std::nullopt); // exit 0, no picture
  // The output is acceptable here, so only the exit status can cause the refusal.
  ffmpeg.set_body(std::string(FAKE_PNG_BODY) + "; exit 1");
  EXPECT_EQ(render_sfx_waveform_preview(sound_), std::nullopt);
  // The reverse case: the run exits with 0, but its output lacks the PNG signature.
  ffmpeg.set_body("printf 'not a png' > \"$out\"");
  EXPECT_EQ(render_sfx_waveform_preview(sound_), std::nullopt);
  // The signature is already written when the 0.3 limit passes, so a timed-out run must be dropped
  // even with good-looking output. With exec, sleep replaces the shell and is itself the process
  // to be stopped.
  ffmpeg.set_body(std::string(FAKE_PNG_BODY) + "; exec sleep 30");
  EXPECT_EQ(render_sfx_waveform_preview(sound_, 0.3), std::nullopt);
  EXPECT_TRUE(folder_entries(waveform_cache_dir()).empty());

  // The same sound succeeds at once, so earlier failures are not remembered.
  ffmpeg.set_body(FAKE_PNG_BODY);
  EXPECT_EQ(render_sfx_waveform_preview(sound_), expected_picture());
  // Four failed runs and one good one; the empty and missing paths never reached ffmpeg.
  EXPECT_EQ(ffmpeg.calls().size(), 5u);
}

TEST_F(WaveformPreviewTest, PathsGivenToFfmpegAreAbsolute) {
  const fs::path previous = fs::current_path();
  // Makes the relative data folder below resolve inside the isolated root.
  fs::current_path(folders_.root());
  {
    // Passed on as it stands, a path with a leading dash could be read by ffmpeg as an option.
    testing::ScopedEnv relative("TESSORA_TRIAL_DATA_DIR", "-data");
    testing::FakeFfmpeg ffmpeg(FAKE_PNG_BODY);
    const auto picture = render_sfx_waveform_preview(sound_);
    ASSERT_TRUE(picture);
    const auto arguments = ffmpeg.calls().at(0);
    EXPECT_EQ(arguments[4], (folders_.root() / "-data" / "audio_sources").string() + "/" +
                                local_audio_source_path(sound_)->filename().string());
    EXPECT_EQ(arguments.back().rfind((folders_.root() / "-data" / "preview_cache" / "waveforms").string(), 0), 0u);
  }
  fs::current_path(previous);
}

TEST(WaveformPreview, TheRealFfmpegDrawsA320By96Picture) {
  testing::IsolatedFolders folders;
  // The space and %d test the real command line: image2 can take %d in an output name as a frame
  // number pattern, but the picture must land under its literal path.
  testing::ScopedEnv data("TESSORA_TRIAL_DATA_DIR", (folders.root() / "data 100%d").string());
  testing::TempDir media;
  testing::make_tone(media / "tone.wav", 1.0, 44100, 1);
  const auto picture = render_sfx_waveform_preview(media / "tone.wav");
  ASSERT_TRUE(picture);
  const QImage image(QString::fromStdString(picture->string()));
  // A picture that Qt cannot decode gives a null image of size 0x0, so this also checks that the
  // file is readable.
  EXPECT_EQ(image.size(), QSize(320, 96));
  EXPECT_EQ(folder_entries(waveform_cache_dir()), std::vector<std::string>{picture->filename().string()});
}

} // namespace
} // namespace nimbrel
