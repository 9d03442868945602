/*
 * Writes events into a temporary folder named by TESSORA_TRIAL_TEST_DIR and reads back the two
 * files they leave: a log that gains one compact JSON line per event, and a latest-result file
 * that holds the last event, indented. The log comes first, and when it cannot take an event the
 * latest file stays as it was. Failures stay inside write_runtime_event, so its callers need no
 * handling of their own. The remaining tests cover the choice of the folder, the fields made from
 * an exception and the removal of old temporary files.
 */
#include "trial_free_app/main/core/runtime_event_log.h"

#include <regex>

#include <QDir>
#include <gtest/gtest.h>

#include "tests/support/logged_events.h"
#include "tests/support/test_env.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/common/platform.h"
#include "trial_free_app/common/running_mode.h"
#include "trial_free_app/main/core/constants.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::read_text_file;
using testing::ScopedEnv;
using testing::TempDir;

// Returns the keys in the order the record holds them, so comparisons against it check the field
// order as well as the set.
std::vector<std::string> record_keys(const Json &record) {
  std::vector<std::string> keys;
  for (const auto &[key, value] : record.items())
    keys.push_back(key);
  return keys;
}

TEST(RuntimeEventLog, EachEventIsOneCompactLineAndTheWholeIndentedLatestFile) {
  TempDir dir;
  ScopedEnv log("TESSORA_TRIAL_TEST_DIR", dir.path().string());
  write_runtime_event("application_exit");

  const std::string line = read_text_file(dir / RUNTIME_LOG_NAME);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_NE(line.find(",\"payload\":{}}\n"), std::string::npos) << line;
  const Json record = parse_json_text(line);
  EXPECT_EQ(record_keys(record),
            (std::vector<std::string>{"schema", "recorded_at", "event", "app_version", "computer_name", "platform",
                                      "process_id", "executable", "payload"}));
  EXPECT_EQ(record["schema"], "Tessora.trial.test-log.v1");
  EXPECT_EQ(record["event"], "application_exit");
  EXPECT_EQ(record["app_version"], "trial-add-card-context-v2");
  // regex_match has to cover the whole text, so fractions of a second or a time zone suffix would
  // fail.
  EXPECT_TRUE(
      std::regex_match(record["recorded_at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
  EXPECT_EQ(record["process_id"], current_process_id());
  EXPECT_EQ(record["executable"], path_to_text(executable_path()));
  EXPECT_FALSE(record["computer_name"].get<std::string>().empty());
  EXPECT_EQ(record["platform"].get<std::string>().find('\n'), std::string::npos);

  const std::string latest = read_text_file(dir / LATEST_RESULT_NAME);
  // Both files must carry the same record; only the layout differs, and the latest file has no
  // newline at its end.
  EXPECT_EQ(latest, json_pretty(record));
  EXPECT_NE(latest.find("\n  \"payload\": {}\n}"), std::string::npos);
  EXPECT_EQ(latest.back(), '}');
}

TEST(RuntimeEventLog, PayloadFieldsKeepTheCallersOrderAndTheirText) {
  TempDir dir;
  ScopedEnv log("TESSORA_TRIAL_TEST_DIR", dir.path().string());
  write_runtime_event("window_shown", Json{{"size", {520, 720}}, {"message", "免費版 EXE"}, {"volume_db", -6.0}});

  const std::string line = read_text_file(dir / RUNTIME_LOG_NAME);
  EXPECT_NE(line.find(R"("payload":{"size":[520,720],"message":"免費版 EXE","volume_db":-6.0}})"), std::string::npos)
      << line;
  EXPECT_NE(read_text_file(dir / LATEST_RESULT_NAME).find("\"size\": [\n      520,\n      720\n    ],"),
            std::string::npos);
}

TEST(RuntimeEventLog, EventsAccumulateAndTheLatestFileHoldsTheLastOne) {
  TempDir dir;
  ScopedEnv log("TESSORA_TRIAL_TEST_DIR", dir.path().string());
  for (const char *event : {"first", "second", "third"})
    write_runtime_event(event);

  EXPECT_EQ(testing::logged_event_names(dir.path()), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(parse_json_text(read_text_file(dir / LATEST_RESULT_NAME))["event"], "third");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2); // no temporary file
}

TEST(RuntimeEventLog, AnEventThatIsNoValidJsonTextIsLostAlone) {
  TempDir dir;
  ScopedEnv log("TESSORA_TRIAL_TEST_DIR", dir.path().string());
  write_runtime_event("before");
  // The two bytes are not UTF-8, so the record cannot be written as JSON text. Neither file may
  // change, and the next event must be logged as usual.
  write_runtime_event("broken", Json{{"path", "/media/\xff\xfe.wav"}});
  EXPECT_EQ(testing::logged_event_names(dir.path()), std::vector<std::string>{"before"});
  EXPECT_EQ(parse_json_text(read_text_file(dir / LATEST_RESULT_NAME))["event"], "before");
  write_runtime_event("after");
  EXPECT_EQ(testing::logged_event_names(dir.path()), (std::vector<std::string>{"before", "after"}));
}

TEST(RuntimeEventLog, AnUnwritableLogFolderLosesTheEventQuietly) {
  TempDir dir;
  testing::write_text_file(dir / "taken", "a file where the log folder must go");
  {
    // `taken` is a file, so no folder can be created below it.
    ScopedEnv log("TESSORA_TRIAL_TEST_DIR", (dir / "taken" / "log").string());
    EXPECT_NO_THROW(write_runtime_event("lost"));
  }
  // A log file that cannot be appended to leaves the latest file as it was.
  fs::create_directories(dir / "log" / RUNTIME_LOG_NAME);
  ScopedEnv log("TESSORA_TRIAL_TEST_DIR", (dir / "log").string());
  write_runtime_event("lost too");
  // `log` holds a folder at the log file's name, so the append fails, and no latest file is made
  // for an event that the log does not have.
  EXPECT_FALSE(fs::exists(dir / "log" / LATEST_RESULT_NAME));
  EXPECT_EQ(read_text_file(dir / "taken"), "a file where the log folder must go");
}

TEST(RuntimeEventLog, TheLogFolderComesFromTheTrimmedVariableOrTheDevelopmentRule) {
  TempDir dir;
  const fs::path development = source_root() / "build_trial" / "ui_preview";
  {
    // Only blanks count the same as a variable that is not set, which the next block checks.
    ScopedEnv log("TESSORA_TRIAL_TEST_DIR", "   ");
    EXPECT_EQ(runtime_output_dir(), development);
  }
  {
    ScopedEnv log("TESSORA_TRIAL_TEST_DIR", std::nullopt);
    EXPECT_EQ(runtime_output_dir(), development);
  }
  {
    ScopedEnv log("TESSORA_TRIAL_TEST_DIR", " " + (dir / "new" / "nested").string() + " ");
    EXPECT_EQ(runtime_output_dir(), dir / "new" / "nested");
    write_runtime_event("created");
    EXPECT_EQ(testing::logged_event_names(dir / "new" / "nested"), std::vector<std::string>{"created"});
  }
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  // The event is written while `dir` is current, since the relative name is resolved against it.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir.path().string()));
  {
    ScopedEnv log("TESSORA_TRIAL_TEST_DIR", "relative/logs");
    write_runtime_event("relative");
  }
  QDir::setCurrent(previous);
  EXPECT_EQ(testing::logged_event_names(dir / "relative" / "logs"), std::vector<std::string>{"relative"});
}

TEST(RuntimeEventLog, ExceptionFieldsFollowTheLeadingOnesInOrder) {
  // The given fields come first and the exception's own are appended. The path passed to the error
  // becomes part of its text, quoted after a colon.
  const Json fields =
      exception_fields(std::make_exception_ptr(FileSystemError("disk full", "/x")), Json{{"data_dir", "/d"}});
  EXPECT_EQ(record_keys(fields), (std::vector<std::string>{"data_dir", "exception_type", "exception", "traceback"}));
  EXPECT_EQ(fields["exception_type"], "FileSystemError");
  EXPECT_EQ(fields["exception"], "disk full: '/x'");
  EXPECT_EQ(fields["traceback"], "FileSystemError: disk full: '/x'");
}

// Other runs may write events into the same folder: only the latest-result file's
// temporary files that have lain there for ten minutes go.
TEST(RuntimeEventLog, OldTemporaryFilesOfTheLatestResultFileAreRemoved) {
  TempDir dir;
  ScopedEnv log("TESSORA_TRIAL_TEST_DIR", dir.path().string());
  const std::string latest = LATEST_RESULT_NAME;
  // Each name misses one condition: the first is too young at nine minutes, the second has a
  // number of seven digits in place of the token, and the third belongs to the log and not to the
  // latest file.
  const std::vector<std::string> kept = {latest + ".aaaaaaaaaaaaaaaa.tmp", // another run's, being written
                                         latest + ".4194305.tmp",
                                         RUNTIME_LOG_NAME + std::string(".0123456789abcdef.tmp")};
  testing::write_aged_file(dir / (latest + ".0123456789abcdef.tmp"), "{}", std::chrono::minutes(11));
  testing::write_aged_file(dir / kept[0], "{}", std::chrono::minutes(9));
  for (const std::string &name : {kept[1], kept[2]})
    testing::write_aged_file(dir / name, "{}", std::chrono::minutes(11));

  remove_leftover_event_files();
  // The expected order is by name, not that of `kept`: `4` sorts before `a`, so kept[1] comes
  // ahead of kept[0].
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::vector<std::string>{kept[1], kept[0], kept[2]}));
}

} // namespace
} // namespace nimbrel
