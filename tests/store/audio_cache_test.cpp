#include <fcntl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"
#include "tests/support/temporary_tokens.h"
#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/main/core/data_folders.h"
#include "trial_free_app/main/store/audio_cache_token.h"
#include "trial_free_app/main/store/audio_source_choice.h"
#include "trial_free_app/main/store/managed_audio_copy.h"
#include "trial_free_app/main/store/prepared_audio.h"
#include "trial_free_app/main/store/waveform_preview.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::folder_entries;
using testing::read_text_file;
using testing::write_text_file;

// Rebuilds the expected token: the first 24 hex digits of the SHA-256 digest, 12 of its 32 bytes.
std::string sha_prefix(const std::string &text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
      .toHex()
      .left(24)
      .toStdString();
}

// Splits the time into seconds and a rest: 1700000000123456789 becomes 1700000000 s and 123456789
// ns. A failed assertion here ends this helper, not the test that called it.
void set_modification_ns(const fs::path &path, int64_t ns) {
  const struct timespec times[2] = {{ns / 1000000000, ns % 1000000000}, {ns / 1000000000, ns % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(AudioCacheToken, NamesThePathSizeAndTimeOfTheFile) {
  testing::TempDir dir;
  const fs::path file = dir / "hit.wav";
  write_text_file(file, "12345");
  set_modification_ns(file, 1700000000123456789);
  const std::string token = audio_cache_token(file);
  EXPECT_EQ(token, sha_prefix(canonical_path(file).string() + "|5|1700000000123456789"));
  EXPECT_EQ(audio_cache_token(file), token);

  fs::create_symlink(file, dir / "link.wav");
  EXPECT_EQ(audio_cache_token(dir / "link.wav"), token);
  EXPECT_EQ(audio_cache_token(dir / "." / "hit.wav"), token);

  // Time and size are varied one at a time. After the sixth byte is written the same time is set
  // again, which leaves the size as the sole difference.
  set_modification_ns(file, 1700000000123456790);
  const std::string touched = audio_cache_token(file);
  EXPECT_NE(touched, token);
  write_text_file(file, "123456");
  set_modification_ns(file, 1700000000123456790);
  EXPECT_NE(audio_cache_token(file), touched);
}

TEST(AudioCacheToken, AFileThatCannotBeExaminedIsNamedByItsOwnText) {
  // The literal does not depend on sha_prefix, so a mistake shared by helper and code would still
  // show. The second path keeps its "/./": with no file to resolve, the text is hashed as given.
  EXPECT_EQ(audio_cache_token("missing/file.wav"), "30c5c782812f33a6497a6806");
  EXPECT_EQ(audio_cache_token("missing/./file.wav"), sha_prefix("missing/./file.wav"));
}

TEST(ManagedAudioCopy, SuffixesAreLowerCasedOrBin) {
  // The suffix starts at the last dot of the file name, so "a.b.Mp3" gives ".mp3". A leading dot,
  // a closing dot and a dot in a folder name give ".bin". The last case needs lower-casing beyond
  // ASCII.
  const std::pair<const char *, const char *> cases[] = {
      {"Shot.WAV", ".wav"}, {"a.b.Mp3", ".mp3"},   {"noext", ".bin"},     {".hidden", ".bin"},
      {"ends.", ".bin"},    {"/x.y/file", ".bin"}, {"音效.ÄIFF", ".äiff"}};
  for (const auto &[name, suffix] : cases)
    EXPECT_EQ(managed_copy_suffix(name), suffix) << name;
}

class ManagedAudioCopyTest : public ::testing::Test {
protected:
  ManagedAudioCopyTest() {
    write_text_file(source_, "RIFF-source-bytes");
    fs::permissions(source_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Comes last, because writing the text would replace the time.
    set_modification_ns(source_, 1600000000987654321);
  }
  // Works out the token afresh at each call, so after a change to the source this names a
  // different file.
  fs::path expected_copy() const { return audio_source_dir() / (audio_cache_token(source_) + ".wav"); }

  testing::IsolatedFolders folders_;
  testing::TempDir media_;
  fs::path source_ = media_ / "Boom.WAV";
};

TEST_F(ManagedAudioCopyTest, CopiesBytesPermissionsAndTimesUnderTheToken) {
  EXPECT_EQ(local_audio_source_path(source_), expected_copy());
  EXPECT_EQ(read_text_file(expected_copy()), "RIFF-source-bytes");
  EXPECT_EQ(modification_time_ns(expected_copy()), 1600000000987654321);
  EXPECT_EQ(fs::status(expected_copy()).permissions(), fs::status(source_).permissions());
  // A single entry shows that no temporary file stayed beside the copy.
  EXPECT_EQ(folder_entries(audio_source_dir()), std::vector<std::string>{expected_copy().filename().string()});
}

// The user's own sound may be reached through a link: the copy holds what it leads to.
TEST_F(ManagedAudioCopyTest, ASourceReachedThroughALinkIsCopiedAsItsFile) {
  const fs::path linked = media_ / "linked.wav";
  fs::create_symlink(source_, linked);
  const auto copy = local_audio_source_path(linked);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->parent_path(), audio_source_dir());
  EXPECT_FALSE(fs::is_symlink(*copy));
  EXPECT_EQ(read_text_file(*copy), "RIFF-source-bytes");
}

TEST_F(ManagedAudioCopyTest, ReusesACopyOfTheSameSizeAndReplacesAnyOther) {
  create_folders(audio_source_dir());
  // These 19 bytes are cut to the 17 of the source, giving "SAME-size-but-oth". That text must
  // survive the call: a copy is judged by its size, not by its bytes.
  write_text_file(expected_copy(), "SAME-size-but-other");
  fs::resize_file(expected_copy(), fs::file_size(source_));
  const std::string same_size = read_text_file(expected_copy());
  EXPECT_EQ(local_audio_source_path(source_), expected_copy());
  EXPECT_EQ(read_text_file(expected_copy()), same_size);

  write_text_file(expected_copy(), "short"); // as after a copy that broke off
  EXPECT_EQ(local_audio_source_path(source_), expected_copy());
  EXPECT_EQ(read_text_file(expected_copy()), "RIFF-source-bytes");
}

TEST_F(ManagedAudioCopyTest, AChangedSourceGetsANewCopyBesideTheOld) {
  const auto first = local_audio_source_path(source_);
  // One nanosecond changes the token and so the name; the second call copies again and leaves the
  // first copy in place.
  set_modification_ns(source_, 1600000000987654322);
  const auto second = local_audio_source_path(source_);
  EXPECT_NE(first, second);
  EXPECT_EQ(folder_entries(audio_source_dir()).size(), 2u);
  EXPECT_EQ(local_audio_source_path(*second), second); // a managed copy is its own copy
  EXPECT_EQ(folder_entries(audio_source_dir()).size(), 2u);
}

TEST(ManagedAudio, ASoundEffectImportedDrawnAndPreparedIsStoredOnce) {
  testing::IsolatedFolders folders;
  testing::TempDir media;
  const fs::path original = media / "door.wav";
  testing::make_tone(original, 1.0, 44100, 2);

  const fs::path managed = *local_audio_source_path(original); // the import
  const Json record{{"file_path", managed.string()},
                    {"managed_file_path", managed.string()},
                    {"original_file_path", original.string()},
                    {"volume_db", -3.0}};
  ASSERT_TRUE(render_sfx_waveform_preview(managed));
  const fs::path prepared = prepare_sfx_audio_file(record);

  // Drawing and preparing start from the managed path, which is its own copy, so no second source
  // appears.
  EXPECT_EQ(folder_entries(audio_source_dir()), std::vector<std::string>{managed.filename().string()});
  EXPECT_EQ(folder_entries(waveform_cache_dir()), std::vector<std::string>{audio_cache_token(managed) + "_320x96.png"});
  EXPECT_EQ(prepared.parent_path(), prepared_audio_cache_dir());
}

TEST_F(ManagedAudioCopyTest, NoSourceFileGivesNoValueAndMakesNoFolder) {
  // An empty path, a folder and a missing file are turned down before the managed folder is made.
  EXPECT_EQ(local_audio_source_path(""), std::nullopt);
  EXPECT_EQ(local_audio_source_path(media_.path()), std::nullopt);
  EXPECT_EQ(local_audio_source_path(media_ / "missing.wav"), std::nullopt);
  EXPECT_FALSE(fs::exists(audio_source_dir()));
}

TEST_F(ManagedAudioCopyTest, AFailedCopyLeavesNothingUnderTheManagedName) {
  const testing::TemporaryTokens chosen(testing::TokenUse::every_attempt);
  create_folders(testing::TemporaryTokens::of(expected_copy()) / "blocked");
  const fs::path spelled = media_.path().string() + "//./Boom.WAV";
  EXPECT_EQ(local_audio_source_path(spelled), source_); // the source, in lexical normal form
  EXPECT_FALSE(fs::exists(expected_copy()));

  fs::remove_all(testing::TemporaryTokens::of(expected_copy()));
  create_folders(expected_copy() / "blocked"); // the managed name taken by a folder
  EXPECT_EQ(local_audio_source_path(source_), source_);
  EXPECT_FALSE(fs::exists(testing::TemporaryTokens::of(expected_copy())));
}

TEST_F(ManagedAudioCopyTest, AManagedFolderThatCannotBeMadeIsAnError) {
  // A plain file stands where the folder belongs. Unlike a failed copy, this throws instead of
  // falling back to the source.
  write_text_file(audio_source_dir(), "a file in the way");
  EXPECT_THROW(local_audio_source_path(source_), FileSystemError);
}

// Pairs a record with the placeholder of the file that must win; an empty expected means that no
// path is returned.
struct SourceChoice {
  std::string name;
  Json record; // "<managed>", "<outside>", "<original>" stand for existing files
  std::string expected;
};

class PlayableSource : public ::testing::TestWithParam<SourceChoice> {};

TEST_P(PlayableSource, PrefersTheManagedCopy) {
  testing::IsolatedFolders folders;
  testing::TempDir media;
  const std::map<std::string, fs::path> files = {{"<managed>", audio_source_dir() / "copy.wav"},
                                                 {"<outside>", media / "old_data" / "copy.wav"},
                                                 {"<original>", media / "pool.wav"}};
  for (const auto &[name, path] : files)
    write_text_file(path, "audio");
  Json record = GetParam().record;
  // Swaps placeholders for real paths. Text around a placeholder stays, so the trimming case keeps
  // its blanks, and the string check leaves the number 0 alone.
  for (auto &[key, value] : record.items())
    for (const auto &[name, path] : files)
      if (value.is_string() && value.get<std::string>().find(name) != std::string::npos) {
        std::string text = value.get<std::string>();
        value = text.replace(text.find(name), name.size(), path.string());
      }
  const auto chosen = resolve_trial_audio_source_path(record);
  const std::string expected = GetParam().expected;
  if (expected.empty())
    EXPECT_EQ(chosen, std::nullopt);
  else
    EXPECT_EQ(chosen, files.at(expected));
}

// The cases fix the order: managed_file_path inside the managed folder, file_path inside it,
// original_file_path, then file_path wherever it lies. With both copies outside, the first two
// steps are passed over and the original wins; without an original, file_path gives the outside
// file. Missing files, blank text and a number count as absent.
INSTANTIATE_TEST_SUITE_P(
    Records, PlayableSource,
    ::testing::Values(
        SourceChoice{"managed_before_original",
                     {{"managed_file_path", "<managed>"}, {"original_file_path", "<original>"}},
                     "<managed>"},
        SourceChoice{"file_in_use_inside_before_original",
                     {{"file_path", "<managed>"}, {"original_file_path", "<original>"}},
                     "<managed>"},
        SourceChoice{
            "managed_outside_skipped_original_first",
            {{"managed_file_path", "<outside>"}, {"file_path", "<outside>"}, {"original_file_path", "<original>"}},
            "<original>"},
        SourceChoice{
            "file_in_use_anywhere_last", {{"managed_file_path", "<outside>"}, {"file_path", "<outside>"}}, "<outside>"},
        SourceChoice{"missing_managed_falls_through",
                     {{"managed_file_path", "/gone/copy.wav"}, {"original_file_path", "<original>"}},
                     "<original>"},
        SourceChoice{"values_trimmed", {{"managed_file_path", "  <managed>\t"}}, "<managed>"},
        SourceChoice{"blank_is_missing", {{"managed_file_path", "   "}, {"file_path", "<original>"}}, "<original>"},
        SourceChoice{"nothing_playable", {{"managed_file_path", 0}, {"file_path", "/gone.wav"}}, ""}),
    [](const auto &info) { return info.param.name; });

TEST(PlayableSource, GivesThePathAsTheRecordSpellsIt) {
  testing::IsolatedFolders folders;
  write_text_file(audio_source_dir() / "a.wav", "audio");
  // The link leads into the managed folder, yet the result must keep the alias instead of the
  // resolved path.
  fs::create_directory_symlink(audio_source_dir(), folders.root() / "alias");
  const std::string spelled = (folders.root() / "alias").string() + "//a.wav";
  EXPECT_EQ(resolve_trial_audio_source_path(Json{{"managed_file_path", spelled}}), folders.root() / "alias" / "a.wav");
}

} // namespace
} // namespace nimbrel
