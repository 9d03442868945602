/*
 * Checks how the sound of an asset record becomes a cached WAV file, and how the two WAV checks,
 * is_usable_wav_file and wav_holds_audio, judge files built byte by byte. Most tests swap ffmpeg
 * for a shell script, so they can pin the cache file name, the exact argument list and the number
 * of runs without decoding anything. The last two run the real program on generated tones and
 * measure the result through read_wav and rms_db. Throughout, the cache folder is listed after a
 * run, because neither success nor failure may leave a temporary file there.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/temporary_tokens.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/ffmpeg_output.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/store/media_file_checks.h"
#include "trial_free_app/main/store/prepared_audio.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::read_text_file;
using testing::write_text_file;

// The source is 19 bytes of text, not playable sound. That is enough here because the tests on
// this fixture use a fake ffmpeg or none, and nothing decodes the file.
class PreparedAudioTest : public ::testing::Test {
protected:
  // The body runs after the members are initialised, so `source_` already names a file inside an
  // existing folder.
  PreparedAudioTest() { write_text_file(source_, "RIFF----WAVE-source"); }
  // Takes the fields by value and adds the source path last, so a row can describe gain and range
  // alone.
  Json record(Json fields = Json::object()) const {
    fields["original_file_path"] = source_.string();
    return fields;
  }
  // Computed afresh from the source file at each call, to be compared with the prefix of the
  // cached name.
  std::string token() const { return audio_cache_token(source_); }

  testing::IsolatedFolders folders_;
  testing::TempDir media_;
  // Initialised from `media_`, which therefore has to stay declared above it.
  fs::path source_ = media_ / "boom.wav";
};

// One record with the cache name and ffmpeg arguments it must lead to. The name alone has to tell
// two preparations of one source apart, so gain and range both appear in it.
struct PreparedCase {
  std::string name;
  // Values come as numbers, text, booleans or null on purpose. For the gain, text is parsed after
  // trimming and true counts as 1, while null and unparsable words fall back to -6.0.
  Json fields;                        // of the record, besides its file
  // The gain is written as p or n for its sign, then the value to one decimal with an underscore
  // for the point: 2.5 gives "p2_5". The sign survives rounding to zero, so -0.04 gives "n0_0". A
  // range adds its first and last frame; without one the name ends in "full".
  std::string file_name;              // after "<token>_"
  // The volume filter is absent when the gain rounds to 0.0.
  std::vector<std::string> arguments; // between the input and the fixed tail, "-ss"/"-i" marked by "<input>"
};

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class PreparedAudioCommands : public PreparedAudioTest, public ::testing::WithParamInterface<PreparedCase> {};

// "-ss" comes before the input and "-t" after it; the arguments list puts "<input>"
// where "-i <input>" goes.
TEST_P(PreparedAudioCommands, NameTheFileAndBuildTheArgumentList) {
  // The output argument contains a temporary token. Fixing it lets the whole argument list be
  // compared exactly.
  const testing::TemporaryTokens chosen(testing::TokenUse::first_attempt);
  testing::FakeFfmpeg ffmpeg(testing::FAKE_WAV_BODY);
  const fs::path prepared = prepare_sfx_audio_file(record(GetParam().fields));
  EXPECT_EQ(prepared, prepared_audio_cache_dir() / (token() + "_" + GetParam().file_name));
  EXPECT_TRUE(is_usable_wav_file(prepared));

  std::vector<std::string> expected = {"-y", "-hide_banner", "-loglevel", "error"};
  for (const std::string &argument : GetParam().arguments) {
    // One marker becomes two arguments. The path is the one local_audio_source_path returns for
    // the source, not `source_` itself.
    if (argument == "<input>")
      expected.insert(expected.end(), {"-i", local_audio_source_path(source_)->string()});
    else
      expected.push_back(argument);
  }
  expected.insert(expected.end(), {"-vn", "-sn", "-dn", "-ar", "48000", "-ac", "2", "-acodec", "pcm_s16le",
                                   ffmpeg_temp_output_path(prepared, testing::CHOSEN_TEMPORARY_TOKEN).string()});
  // Stops here on a wrong count, since the next line indexes the first call.
  ASSERT_EQ(ffmpeg.calls().size(), 1u);
  EXPECT_EQ(ffmpeg.calls()[0], expected);
  // The run wrote to a temporary name; only the final name may be left once it is finished.
  EXPECT_EQ(folder_entries(prepared_audio_cache_dir()), std::vector<std::string>{prepared.filename().string()});
}

// Start is startFrame / fps and length is (endFrame - startFrame + 1) / fps, as both frames are
// included. Frames 12 to 59 at 24 fps give 0.5 s and 48 / 24 = 2 s. Without a usable fps 24
// applies, so one frame lasts 0.041667 s. The range's own fps comes first, then the record's; a
// numeric 0 is passed over. A negative or missing start becomes 0, an end before the start becomes
// the start, and 11.9 is cut to 11. Gains round to one decimal with ties to even, so 0.25 gives
// 0.2.
INSTANTIATE_TEST_SUITE_P(
    Records, PreparedAudioCommands,
    ::testing::Values(
        PreparedCase{
            "default_gain_whole_file", Json::object(), "n6_0_full.wav", {"<input>", "-filter:a", "volume=-6.0dB"}},
        PreparedCase{"gain_and_range",
                     {{"volume_db", 2.5}, {"mark_range", {{"startFrame", 12}, {"endFrame", 59}, {"fps", 24.0}}}},
                     "p2_5_in12_out59.wav",
                     {"-ss", "0.500000", "<input>", "-t", "2.000000", "-filter:a", "volume=2.5dB"}},
        PreparedCase{"zero_gain_first_frame",
                     {{"volume_db", 0}, {"mark_range", {{"startFrame", 0}, {"endFrame", 0}}}},
                     "p0_0_in0_out0.wav",
                     {"-ss", "0.000000", "<input>", "-t", "0.041667"}},
        PreparedCase{"negative_zero_gain",
                     {{"volume_db", -0.04}, {"mark_range", {{"startFrame", 5}, {"endFrame", 9}}}},
                     "n0_0_in5_out9.wav",
                     {"-ss", "0.208333", "<input>", "-t", "0.208333"}},
        PreparedCase{
            "negative_gain", {{"volume_db", -12.3}}, "n12_3_full.wav", {"<input>", "-filter:a", "volume=-12.3dB"}},
        PreparedCase{
            "gain_text_rounded", {{"volume_db", " 2.46 "}}, "p2_5_full.wav", {"<input>", "-filter:a", "volume=2.5dB"}},
        PreparedCase{
            "gain_tie_to_even", {{"volume_db", 0.25}}, "p0_2_full.wav", {"<input>", "-filter:a", "volume=0.2dB"}},
        PreparedCase{"gain_null", {{"volume_db", nullptr}}, "n6_0_full.wav", {"<input>", "-filter:a", "volume=-6.0dB"}},
        PreparedCase{"gain_word", {{"volume_db", "loud"}}, "n6_0_full.wav", {"<input>", "-filter:a", "volume=-6.0dB"}},
        PreparedCase{"gain_true", {{"volume_db", true}}, "p1_0_full.wav", {"<input>", "-filter:a", "volume=1.0dB"}},
        PreparedCase{"small_gain_with_range",
                     {{"volume_db", 0.04}, {"mark_range", {{"startFrame", 30}, {"endFrame", 30}, {"fps", 25}}}},
                     "p0_0_in30_out30.wav",
                     {"-ss", "1.200000", "<input>", "-t", "0.040000"}},
        PreparedCase{"record_fps",
                     {{"volume_db", 0}, {"fps", 29.97}, {"mark_range", {{"startFrame", 1}, {"endFrame", 1}}}},
                     "p0_0_in1_out1.wav",
                     {"-ss", "0.033367", "<input>", "-t", "0.033367"}},
        PreparedCase{
            "range_fps_zero_falls_through",
            {{"volume_db", 0}, {"fps", "25"}, {"mark_range", {{"startFrame", 25}, {"endFrame", 49}, {"fps", 0}}}},
            "p0_0_in25_out49.wav",
            {"-ss", "1.000000", "<input>", "-t", "1.000000"}},
        PreparedCase{"end_before_start",
                     {{"volume_db", 0}, {"mark_range", {{"startFrame", 40}, {"endFrame", 10}}}},
                     "p0_0_in40_out40.wav",
                     {"-ss", "1.666667", "<input>", "-t", "0.041667"}},
        PreparedCase{"no_start_frame",
                     {{"volume_db", 0}, {"mark_range", {{"endFrame", "23"}}}},
                     "p0_0_in0_out23.wav",
                     {"-ss", "0.000000", "<input>", "-t", "1.000000"}},
        PreparedCase{"negative_start",
                     {{"volume_db", 0}, {"mark_range", {{"startFrame", -5}, {"endFrame", 11.9}}}},
                     "p0_0_in0_out11.wav",
                     {"-ss", "0.000000", "<input>", "-t", "0.500000"}}),
    [](const auto &info) { return info.param.name; });

// With nothing to change there is nothing to run. 0.04 and -0.049 both round to 0.0, and a range
// that is an empty object or plain text counts as no range.
TEST_F(PreparedAudioTest, NoGainAndNoRangeGiveTheSourceItselfEvenWithoutFfmpeg) {
  testing::NoFfmpeg none;
  for (const Json &fields :
       {Json{{"volume_db", 0}}, Json{{"volume_db", false}}, Json{{"volume_db", 0.04}},
        Json{{"volume_db", "-0.049"}, {"mark_range", Json::object()}}, Json{{"volume_db", 0}, {"mark_range", "12-59"}}})
    EXPECT_EQ(prepare_sfx_audio_file(record(fields)), source_) << fields;
  // Neither folder exists, so the shortcut is taken before the source is copied or the cache is
  // prepared.
  EXPECT_FALSE(fs::exists(audio_source_dir()));
  EXPECT_FALSE(fs::exists(prepared_audio_cache_dir()));
}

// The second call finds the file by name and does not run ffmpeg again, yet the look for ffmpeg
// still comes before the look into the cache. The third call therefore fails although its result
// is already on disk.
TEST_F(PreparedAudioTest, AUsableCachedFileIsReusedButNeedsFfmpeg) {
  testing::FakeFfmpeg ffmpeg(testing::FAKE_WAV_BODY);
  const fs::path prepared = prepare_sfx_audio_file(record());
  EXPECT_EQ(prepare_sfx_audio_file(record()), prepared);
  EXPECT_EQ(ffmpeg.calls().size(), 1u);
  testing::NoFfmpeg none;
  try {
    prepare_sfx_audio_file(record());
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_STREQ(error.what(), MISSING_FFMPEG_ERROR_TEXT);
  }
}

// original_file_path wins over file_path, and the spaces around it are trimmed before it enters
// the message. A record with no path at all fails with the same type of error.
TEST_F(PreparedAudioTest, AMissingSourceNamesTheRecordedFile) {
  testing::FakeFfmpeg ffmpeg(testing::FAKE_WAV_BODY);
  try {
    prepare_sfx_audio_file(Json{{"original_file_path", " /gone/boom.wav "}, {"file_path", "/gone/other.wav"}});
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_EQ(std::string(error.what()), std::string(MISSING_SOURCE_ERROR_TEXT) + "/gone/boom.wav");
  }
  EXPECT_THROW(prepare_sfx_audio_file(Json::object()), RuntimeError);
  EXPECT_TRUE(ffmpeg.calls().empty());
}

// Text frames must be whole numbers: "23" passes elsewhere, while "2.5" and "x" are refused. A
// frame rate of zero as text is also refused, unlike a numeric 0, which falls through to the next
// source of the rate.
TEST_F(PreparedAudioTest, UnconvertibleFramesAndAZeroFrameRateStopBeforeFfmpeg) {
  testing::FakeFfmpeg ffmpeg(testing::FAKE_WAV_BODY);
  const Json records[] = {record({{"mark_range", {{"startFrame", "x"}}}}),
                          record({{"mark_range", {{"startFrame", 1}, {"endFrame", "2.5"}}}}),
                          record({{"mark_range", {{"startFrame", 1}, {"fps", "0"}}}}),
                          record({{"fps", " 0.0 "}, {"mark_range", {{"endFrame", 3}}}})};
  for (const Json &asset : records)
    EXPECT_THROW(prepare_sfx_audio_file(asset), InvalidDataError) << asset;
  // The records are judged before any process starts.
  EXPECT_EQ(ffmpeg.calls().size(), 0u);
}

// The detail goes on a second line. When ffmpeg printed nothing the message has no trailing line
// break.
std::string expected_failure(const std::string &detail) {
  return std::string(AUDIO_PROCESSING_ERROR_TEXT) + (detail.empty() ? "" : "\n" + detail);
}

// Each failed run leaves no file, so the next call runs ffmpeg again.
TEST_F(PreparedAudioTest, FailedRunsRaiseTheProcessingErrorAndLeaveNothing) {
  testing::FakeFfmpeg ffmpeg;
  const std::string long_error(5000, 'e');
  // The stderr text is trimmed, loses bytes that are not UTF-8 and is cut to its first 1000
  // characters. In the third row the closing x is therefore gone. The fourth prints 2400
  // characters and keeps 1000 of them, which is 3000 bytes, so the cut counts characters and not
  // bytes. Exit code 0 without a usable file is a failure too, and a usable file does not rescue a
  // run that was killed or exited with 1.
  const struct {
    std::string body;
    std::string message;
  } failures[] = {
      {"echo '  no usable output  ' >&2; exit 0", expected_failure("no usable output")},
      {std::string(testing::FAKE_WAV_BODY) + "; printf 'bad \\377input\\n' >&2; exit 1", expected_failure("bad input")},
      {"printf '\\n" + long_error + "x\\n' >&2; exit 1", expected_failure(std::string(1000, 'e'))},
      {"printf '音效%.0s' $(seq 1200) >&2; exit 1", expected_failure([] {
         std::string text;
         for (int i = 0; i < 500; ++i)
           text += "音效";
         return text;
       }())},
      {std::string(testing::FAKE_WAV_BODY) + "; kill -KILL $$", expected_failure("")},
      {std::string(testing::FAKE_WAV_BODY) + "; exec sleep 30", expected_failure("")},
  };
  for (const auto &failure : failures) {
    ffmpeg.set_body(failure.body);
    try {
      // The limit of 0.5 seconds is what ends the `sleep 30` row. Its `exec` turns the shell into
      // the sleeping process, so no child outlives the one that is stopped.
      prepare_sfx_audio_file(record(), 0.5);
      // Records the failure and goes on, where FAIL would leave the test and skip the remaining
      // rows.
      ADD_FAILURE() << "no error for " << failure.body;
    } catch (const RuntimeError &error) {
      EXPECT_EQ(std::string(error.what()), failure.message) << failure.body;
    }
    EXPECT_TRUE(folder_entries(prepared_audio_cache_dir()).empty()) << failure.body;
  }
  ffmpeg.set_body(testing::FAKE_WAV_BODY);
  EXPECT_TRUE(is_usable_wav_file(prepare_sfx_audio_file(record())));
  // One run per failed row and one for the success: no failed result was taken from the cache.
  EXPECT_EQ(ffmpeg.calls().size(), std::size(failures) + 1);
}

// The 12 header bytes plus 32 make 44 and are refused; with 33 they make 45 and pass. The size
// field in bytes 4 to 7 is not looked at.
TEST(WavTest, AcceptsOnlyARiffWaveFileOfMoreThan44Bytes) {
  testing::TempDir dir;
  // The explicit length keeps the zero bytes; without it the string would end after the fifth
  // byte.
  const std::string header("RIFF\x24\0\0\0WAVE", 12);
  const struct {
    const char *name;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"44_bytes", header + std::string(32, '\0'), false},
      {"45_bytes", header + std::string(33, '\0'), true},
      {"bytes_4_to_7_free", "RIFFxxxxWAVE" + std::string(40, 'z'), true},
      {"riff_wrong", "RIFX" + header.substr(4) + std::string(40, '\0'), false},
      {"wave_wrong", header.substr(0, 8) + "AVI " + std::string(40, '\0'), false},
      {"empty", "", false},
  };
  for (const auto &c : cases) {
    write_text_file(dir / c.name, c.bytes);
    EXPECT_EQ(is_usable_wav_file(dir / c.name), c.usable) << c.name;
  }
  // Folders and missing files give false instead of an exception, while a link is judged by the
  // file it leads to.
  fs::create_directories(dir / "folder.wav");
  EXPECT_FALSE(is_usable_wav_file(dir / "folder.wav"));
  EXPECT_FALSE(is_usable_wav_file(dir / "missing.wav"));
  fs::create_symlink(dir / "45_bytes", dir / "link.wav");
  EXPECT_TRUE(is_usable_wav_file(dir / "link.wav"));
}

// The header of a 16-bit PCM WAV file with `channels` channels: RIFF, fmt, and
// `extra` chunks before the data chunk header of `data_size`.
std::string wav_header(int channels, uint32_t data_size, const std::string &extra = "") {
  // Writes the low byte first, as WAV requires: 48000 is 0xBB80 and becomes 80 BB 00 00.
  const auto number = [](uint32_t value, size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
      bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
  };
  // Bytes of one sample frame: two per channel, so 4 for stereo.
  const auto block = static_cast<uint32_t>(channels * 2);
  // The 36 is made up of 4 bytes for "WAVE", 24 for the fmt chunk and 8 for the data chunk header.
  return "RIFF" + number(36 + data_size, 4) + "WAVEfmt " + number(16, 4) + number(1, 2) + number(channels, 2) +
         number(48000, 4) + number(48000 * block, 4) + number(block, 2) + number(16, 2) + extra + "data" +
         number(data_size, 4);
}

TEST(WavTest, HoldsAudioOnlyWithOneWholeSampleFramePresent) {
  testing::TempDir dir;
  // Chunks start at even offsets, so three bytes of content are followed by one pad byte that the
  // size does not count. A reader that forgets it looks for the next chunk one byte too early.
  const std::string list_chunk = "LIST" + std::string("\x03\0\0\0", 4) + "abc" + std::string(1, '\0');
  // A stereo frame is 4 bytes, so 2 bytes of data are not enough, and a declared 4000 bytes do not
  // count when only 2 are present. Cutting the header at 36 bytes removes the data chunk. The size
  // 0x7fffffff points far past the end of the file and must simply give false.
  const struct {
    const char *name;
    std::string bytes;
    bool holds_audio;
  } cases[] = {
      {"one_stereo_frame", wav_header(2, 4) + std::string(4, '\x01'), true},
      {"after_an_odd_chunk", wav_header(1, 2, list_chunk) + std::string(2, '\x01'), true},
      {"headers_only", wav_header(2, 0, list_chunk), false},
      {"half_a_frame", wav_header(2, 2) + std::string(2, '\x01'), false},
      {"data_cut_short", wav_header(2, 4000) + std::string(2, '\x01'), false},
      {"no_data_chunk", wav_header(2, 0).substr(0, 36) + std::string(20, '\0'), false},
      {"chunk_past_the_end", "RIFF----WAVEjunk" + std::string("\xff\xff\xff\x7f", 4) + std::string(40, '\0'), false},
      {"many_empty_chunks", "RIFF----WAVE" + std::string(8 * 100, '\0') + wav_header(2, 4).substr(36) + "abcd", false},
  };
  for (const auto &c : cases) {
    write_text_file(dir / c.name, c.bytes);
    EXPECT_EQ(wav_holds_audio(dir / c.name), c.holds_audio) << c.name;
  }
  EXPECT_FALSE(wav_holds_audio(dir / "missing.wav"));
}

// The chunks of a PCM WAV file that matter here.
struct WavContent {
  // Zeros remain if the file has no fmt chunk, so the checks on the format then fail.
  int format = 0, channels = 0, sample_rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

// Walks the chunks in file order and keeps the fmt fields and the samples. A file that ends inside
// a number being read makes at() throw, which fails the test.
WavContent read_wav(const fs::path &path) {
  const std::string bytes = read_file_bytes(path);
  // The cast to unsigned char matters: a byte such as 0x80 could otherwise be sign-extended and
  // fill the upper bits.
  const auto number = [&](size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
      value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
    return value;
  };
  WavContent wav;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  // Chunks begin after the 12 bytes of RIFF, size and WAVE. The loop ends when fewer than the 8
  // bytes of a chunk header remain.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = number(at + 4, 4);
    if (id == "fmt ") {
      wav.format = static_cast<int>(number(at + 8, 2));
      wav.channels = static_cast<int>(number(at + 10, 2));
      wav.sample_rate = static_cast<int>(number(at + 12, 4));
      wav.bits = static_cast<int>(number(at + 22, 2));
    } else if (id == "data") {
      // Takes the smaller of the declared and the present size, so the copy below stays within
      // `bytes`.
      wav.samples.resize(std::min(size, bytes.size() - at - 8) / 2);
      std::memcpy(wav.samples.data(), bytes.data() + at + 8, wav.samples.size() * 2);
    }
    // Skips header, content and the pad byte after an odd size.
    at += 8 + size + (size % 2);
  }
  return wav;
}

// The level is relative to a sample value of 1, not to full scale, so only differences between two
// results are meaningful. The list must not be empty, since the mean divides by its size.
double rms_db(const std::vector<int16_t> &samples) {
  double sum = 0;
  for (const int16_t sample : samples)
    sum += static_cast<double>(sample) * sample;
  return 10 * std::log10(sum / static_cast<double>(samples.size()));
}

TEST(PreparedAudio, TheRealFfmpegTrimsResamplesAndAppliesTheGain) {
  testing::IsolatedFolders folders;
  testing::TempDir media;
  const fs::path source = media / "tone.wav";
  // Four seconds leave room for the range from 0.5 s to 2.5 s, and 44100 Hz forces a resample to
  // 48000.
  testing::make_tone(source, 4.0, 44100, 2);
  const Json record = {{"original_file_path", source.string()},
                       {"volume_db", 2.5},
                       {"mark_range", {{"startFrame", 12}, {"endFrame", 59}, {"fps", 24.0}}}};
  const fs::path prepared = prepare_sfx_audio_file(record);
  const WavContent wav = read_wav(prepared);
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.sample_rate, 48000);
  EXPECT_EQ(wav.bits, 16);
  // Samples of both channels are interleaved, hence the division by 2. The tolerance of 48 frames
  // is one millisecond.
  EXPECT_NEAR(static_cast<double>(wav.samples.size()) / 2, 2.0 * 48000, 48); // frames 12 to 59 at 24 fps
  // The level is a mean, so two recordings of different length and sample rate can be compared.
  EXPECT_NEAR(rms_db(wav.samples) - rms_db(read_wav(source).samples), 2.5, 0.1);
  EXPECT_EQ(folder_entries(prepared_audio_cache_dir()), std::vector<std::string>{prepared.filename().string()});
}

// Frame 48 at 24 fps starts at 2 s, in a sound of 1 s. The record has no volume_db, so the default
// gain applies, but the range is what leaves nothing to write.
TEST(PreparedAudio, ARangePastTheEndOfTheSoundIsAFailureAndLeavesNoFile) {
  testing::IsolatedFolders folders;
  testing::TempDir media;
  const fs::path source = media / "short.wav";
  testing::make_tone(source, 1.0, 48000, 2);
  const Json record = {{"original_file_path", source.string()},
                       {"mark_range", {{"startFrame", 48}, {"endFrame", 60}, {"fps", 24.0}}}};
  try {
    prepare_sfx_audio_file(record);
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    // Tests only that the message begins with this text, because what follows is ffmpeg's own
    // wording.
    EXPECT_EQ(std::string(error.what()).rfind(AUDIO_PROCESSING_ERROR_TEXT, 0), 0u) << error.what();
  }
  EXPECT_EQ(folder_entries(prepared_audio_cache_dir()), std::vector<std::string>{});
}

} // namespace
} // namespace nimbrel
