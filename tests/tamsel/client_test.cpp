/*
 * Tests the client side of a command exchange that goes through files in a shared folder. A test
 * writes a state file, a ScriptedPeer answers each command file with the results the test chose,
 * and client.execute returns a result or throws a TrialBackendError. Waiting is measured on a fake
 * clock, on which a test can also schedule changes of the state. The fixture collects the events
 * the client logs, so tests can check the returned value, the message, the log and the files left
 * behind.
 */
#include "trial_free_app/tamsel/trial_tamsel.h"

#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_env.h"
#include "tests/tamsel/backend_error_text.h"
#include "tests/tamsel/fake_clock.h"
#include "tests/tamsel/scripted_peer.h"
#include "trial_free_app/common/errors.h"
#include "trial_free_app/tamsel/client_timing.h"
#include "trial_free_app/tamsel/trial_backend_error.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;
using testing::backend_error_of;
using testing::ready_state;
using testing::result_for;
using testing::ScriptedPeer;

struct RecordedEvent {
  std::string name;
  std::string payload; // compact JSON: shows member order and number forms
};

// The order of the members matters: `folders` redirects the environment first, and `client` comes
// last because it is built from the recorder and the clock.
class ClientTest : public ::testing::Test {
protected:
  fs::path state_dir() const { return folders.local_app_data() / "Tessora"; }
  fs::path command_path() const { return state_dir() / "free_backend_probe_command.json"; }
  fs::path result_path() const { return state_dir() / "free_backend_probe_result.json"; }
  // Captures the fixture itself, so the writer must not be used after the fixture ends.
  EventWriter recorder() {
    return [this](const std::string &event, const Json &payload) { events.push_back({event, json_compact(payload)}); };
  }

  testing::IsolatedFolders folders;
  std::vector<RecordedEvent> events;
  testing::FakeClock clock; // the client's waits take exactly their length
  TrialTamsel client{recorder(), clock.client_clock()};
};

// Within one poll pause at most of `expected` (the client looks once per pause).
void expect_waited(double elapsed, double expected, double poll_pause) {
  // The small tolerance absorbs rounding in sums of seconds held as doubles.
  EXPECT_GE(elapsed, expected - 1e-9);
  EXPECT_LE(elapsed, expected + poll_pause + 1e-9);
}

struct EarlyFailure {
  const char *label;
  std::optional<std::string> state_bytes; // nullopt: no state file
  std::string message;                    // the whole message, or its start when `prefix`
  bool prefix;
};

TEST_F(ClientTest, EarlyFailuresComeAtOnceAndWriteNothing) {
  // A number works as the ready flag too: "ok":0 counts as not ready, just like false.
  const EarlyFailure cases[] = {
      {"no state file", std::nullopt, "Resolve 免費版內部連線尚未啟動。", false},
      {"not ready, with its reason", R"({"ok":false,"error":"Resolve 尚未開啟專案。","probe_version":22})",
       "Resolve 尚未開啟專案。", false},
      {"not ready, no reason", R"({"ok":0,"schema":"Tessora.resolve.backend.v1"})", "Resolve backend 尚未就緒。",
       false},
      {"half-written state", R"({"ok":true,"sche)", "讀取 Resolve backend 回傳資料失敗：", true},
      {"state not UTF-8", "{\"ok\":true,\"error\":\"\xff\"}", "讀取 Resolve backend 回傳資料失敗：", true},
      {"state not an object", R"([{"ok":true}])", "Resolve backend 回傳資料格式不正確。", false},
  };
  for (const auto &failure : cases) {
    SCOPED_TRACE(failure.label);
    // Clears what the case before left, so that "no state file" really finds none.
    fs::remove_all(state_dir());
    if (failure.state_bytes)
      testing::write_state_bytes(state_dir(), *failure.state_bytes);
    const double started = clock.now();
    const std::string message = backend_error_of([&] { client.execute("ping", Json(), 30.0); });
    // Exact equality is possible because the clock is fake: not even one poll pause may pass,
    // although the call allows 30 seconds.
    EXPECT_EQ(clock.now(), started) << "no wait";
    if (failure.prefix) {
      EXPECT_EQ(message.rfind(failure.message, 0), 0u) << message;
      EXPECT_GT(message.size(), failure.message.size()) << "the cause is described";
    } else {
      EXPECT_EQ(message, failure.message);
    }
    EXPECT_FALSE(fs::exists(command_path()));
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(ClientTest, WaitsForACompatibleStateWithinClampedLimitsAndNeverSendsToAnother) {
  Json other_version = ready_state();
  other_version["probe_version"] = 21;
  testing::write_state(state_dir(), other_version);
  // The wait for a compatible state is held between 0.5 and 4 seconds: a timeout of 0.2 is raised
  // to 0.5, and one of 100 is cut to 4.
  const struct { double timeout, waited; } cases[] = {{0.2, 0.5}, {100.0, 4.0}};
  for (const auto &wait : cases) {
    SCOPED_TRACE(wait.timeout);
    const double started = clock.now();
    EXPECT_EQ(backend_error_of([&] { client.execute("insert_audio", Json(), wait.timeout); }),
              "Resolve 免費版 backend 尚未完成更新，為避免使用到其他版本的 Worker，本次操作已停止；請稍後再按一次。");
    expect_waited(clock.now() - started, wait.waited, STATE_POLL_PAUSE);
  }
  EXPECT_FALSE(fs::exists(command_path()));
  EXPECT_TRUE(events.empty());
}

TEST_F(ClientTest, AStateThatStopsBeingReadyDuringTheWaitGivesItsReason) {
  Json other_version = ready_state();
  // One leading space is enough to make the schema a different one, so the client waits and does
  // not send.
  other_version["schema"] = " Tessora.resolve.backend.v1";
  testing::write_state(state_dir(), other_version);
  // Falls inside the wait, which lasts 0.5 seconds for a timeout of 0.2. The client must read the
  // state again on each look and report the new reason, not the message about an unfinished
  // update.
  clock.at(clock.now() + 0.15, [&] { testing::write_state(state_dir(), {{"ok", false}, {"error", "專案已關閉。"}}); });
  EXPECT_EQ(backend_error_of([&] { client.execute("ping", Json(), 0.2); }), "專案已關閉。");
  EXPECT_FALSE(fs::exists(command_path()));
}

TEST_F(ClientTest, SendsOnceTheStateTurnsCompatibleUsingTheFilesItNames) {
  Json other_version = ready_state();
  // A state that supports only "ping" is incompatible even when the command is "ping", so the
  // first state must not be used.
  other_version["supported_commands"] = {"ping"};
  other_version["command_file"] = "old_command.json";
  testing::write_state(state_dir(), other_version);
  Json updated = ready_state();
  updated["command_file"] = "new_command.json";
  updated["result_file"] = "new_result.json";
  // Watches only the new names: a command sent to the file of the first state would get no answer
  // and the call would time out.
  ScriptedPeer peer(
      clock, state_dir(),
      [](const Json &request) {
        return std::vector{result_for(request, {{"ok", true}, {"pong", 1}})};
      },
      "new_command.json", "new_result.json");
  // The new state starts with a UTF-8 byte order mark, which the reader must accept.
  clock.at(clock.now() + 0.2, [&] { testing::write_state_bytes(state_dir(), "\xEF\xBB\xBF" + json_compact(updated)); });

  const Json result = client.execute("ping", Json(), 2.0);
  EXPECT_EQ(result.at("pong"), 1);
  ASSERT_EQ(peer.taken().size(), 1u);
  EXPECT_FALSE(fs::exists(state_dir() / "old_command.json"));
}

TEST_F(ClientTest, WritesTheSameRequestThreeTimesASecondApartThenTimesOut) {
  testing::write_state(state_dir(), ready_state());
  ScriptedPeer peer(clock, state_dir(), [](const Json &) { return std::vector<std::string>(); });
  const struct {
    double timeout, waited;
    size_t writes;
    const char *event;
  } cases[] = {
      {0.2, 0.5, 1, R"({"command":"insert_audio","timeout_seconds":0.2,"retries":0})"},
      {3.4, 3.4, 3, R"({"command":"insert_audio","timeout_seconds":3.4,"retries":2})"},
  };
  // The peer outlives the cases and keeps all it took, so this is the index of the first command
  // of the current case.
  size_t seen = 0;
  for (const auto &wait : cases) {
    SCOPED_TRACE(wait.timeout);
    events.clear();
    const double started = clock.now();
    EXPECT_EQ(backend_error_of([&] {
                client.execute("insert_audio", {{"track_index", 1}}, wait.timeout);
              }),
              "Resolve backend 命令逾時：insert_audio");
    expect_waited(clock.now() - started, wait.waited, RESULT_POLL_PAUSE);

    const auto taken = peer.taken();
    ASSERT_EQ(taken.size(), seen + wait.writes);
    // Starts at the second write of the case, to compare each with the first and measure its
    // distance from the one before.
    for (size_t i = seen + 1; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].bytes, taken[seen].bytes) << "same request_id and created_at";
      expect_waited(taken[i].at - taken[i - 1].at, RESEND_SPACING, RESULT_POLL_PAUSE);
    }
    seen = taken.size();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "backend_command_timeout");
    EXPECT_EQ(events[0].payload, wait.event);
  }
}

TEST_F(ClientTest, DeletesAStaleResultBeforeSendingAndNeverReadsIt) {
  testing::write_state(state_dir(), ready_state());
  // Reading this text would give a read failure, so the timeout message below proves that it was
  // never read.
  testing::write_text_file(result_path(), "{ left over and not JSON");
  ScriptedPeer peer(clock, state_dir(), [](const Json &) { return std::vector<std::string>(); });
  EXPECT_EQ(backend_error_of([&] { client.execute("ping", Json(), 0.2); }), "Resolve backend 命令逾時：ping");
  ASSERT_EQ(peer.taken().size(), 1u);
  // Recorded when the peer took the command: the old result must be gone before the command
  // appears, or a fresh answer could be deleted with it.
  EXPECT_FALSE(peer.taken()[0].result_file_present);
  EXPECT_FALSE(fs::exists(result_path()));
}

TEST_F(ClientTest, ClaimsAndDropsResultsOfOtherRequestsThenReturnsItsOwn) {
  testing::write_state(state_dir(), ready_state());
  const Json own{{"ok", true}, {"audio", Json::array()}, {"errors", {"第 2 項不是音效"}}, {"selected_count", 2}};
  // Gives three results in turn: one with another request id, one with the right id but another
  // command, then the right one. Both fields have to match before a result is accepted.
  ScriptedPeer peer(clock, state_dir(), [&](const Json &request) {
    Json earlier = request;
    earlier["request_id"] = "0123456789abcdef0123456789abcdef";
    Json other_command = request;
    other_command["command"] = "get_context";
    return std::vector{result_for(earlier, {{"ok", true}}), result_for(other_command, {{"ok", true}}),
                       result_for(request, own)};
  });

  // The blanks around the command are trimmed before it is sent, and null parameters go out as an
  // empty object.
  const Json result = client.execute("  get_selected_audio \t", Json(), 5.0);

  const Json request = parse_json_text(peer.taken().at(0).bytes);
  EXPECT_EQ(request.at("command"), "get_selected_audio");
  EXPECT_EQ(json_compact(request.at("params")), "{}");
  // The id and the command come first, then the peer's members in their own order. The compact
  // texts are compared because they also show the order.
  Json expected{{"request_id", request.at("request_id")}, {"command", "get_selected_audio"}};
  expected.update(own);
  EXPECT_EQ(json_compact(result), json_compact(expected));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "backend_command_result");
  const Json payload = parse_json_text(events[0].payload);
  // Only the start is compared as text, since the elapsed time depends on the polling; it is
  // checked as a number below.
  EXPECT_EQ(events[0].payload.rfind(R"({"command":"get_selected_audio","ok":true,"elapsed_seconds":)", 0), 0u);
  EXPECT_TRUE(payload.at("elapsed_seconds").is_number_float());
  EXPECT_LT(payload.at("elapsed_seconds").get<double>(), 1.0);
  EXPECT_EQ(testing::folder_entries(state_dir()), (std::vector<std::string>{"free_backend_probe_state.json"}))
      << "no result file and no claimed file is left";
}

TEST_F(ClientTest, AFailedResultIsLoggedInDetailAndRaisesItsError) {
  testing::write_state(state_dir(), ready_state());
  const struct {
    Json fields;
    const char *message;
    // A result with no error fields gives a general message, and the event still carries all its
    // fields, as empty strings.
    const char *detail;
  } cases[] = {
      {{{"ok", false}},
       "Resolve backend 執行失敗。",
       R"({"command":"insert_text_plus","error":"","error_code":"","backend_traceback":""})"},
      {{{"ok", false},
        {"error", "找不到時間軸。"},
        {"error_code", "no_timeline"},
        {"traceback", "Traceback (most recent call last):\n  ..."}},
       "找不到時間軸。",
       R"({"command":"insert_text_plus","error":"找不到時間軸。","error_code":"no_timeline",)"
       R"("backend_traceback":"Traceback (most recent call last):\n  ..."})"},
  };
  for (const auto &failure : cases) {
    SCOPED_TRACE(failure.message);
    events.clear();
    ScriptedPeer peer(clock, state_dir(),
                      [&](const Json &request) { return std::vector{result_for(request, failure.fields)}; });
    EXPECT_EQ(backend_error_of([&] { client.execute("insert_text_plus", Json(), 5.0); }), failure.message);
    // Two events for one failure, in this order: the ordinary result event, then the details with
    // the traceback.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "backend_command_result");
    EXPECT_NE(events[0].payload.find(R"("ok":false)"), std::string::npos);
    EXPECT_EQ(events[1].name, "backend_command_failed_detail");
    EXPECT_EQ(events[1].payload, failure.detail);
    // The writer is optional: a client built with a null one must raise the same error and not
    // call it.
    EXPECT_EQ(
        backend_error_of([&] { TrialTamsel(nullptr, clock.client_clock()).execute("insert_text_plus", Json(), 5.0); }),
        failure.message)
        << "the same without an event writer";
  }
}

TEST_F(ClientTest, AnUnreadableResultEndsTheCallAndIsDeleted) {
  testing::write_state(state_dir(), ready_state());
  // The text breaks off inside a value. The client must not wait for the rest but fail at once.
  ScriptedPeer peer(clock, state_dir(), [](const Json &) { return std::vector<std::string>{"{\"ok\": tru"}; });
  // Caught by hand because backend_error_of returns only the text, while the nested cause is
  // needed here.
  try {
    client.execute("ping", Json(), 5.0);
    FAIL() << "no error";
  } catch (const TrialBackendError &error) {
    EXPECT_EQ(std::string(error.what()).rfind("讀取 Resolve backend 回傳資料失敗：", 0), 0u);
    // rethrow_if_nested does nothing when there is no cause, so this fails as well if the cause
    // was lost.
    EXPECT_THROW(std::rethrow_if_nested(error), InvalidDataError);
  }
  EXPECT_EQ(testing::folder_entries(state_dir()), (std::vector<std::string>{"free_backend_probe_state.json"}));
  EXPECT_TRUE(events.empty());
}

TEST_F(ClientTest, WritesTheRequestCompactInOrderWithRawTextAndNoFinalLineBreak) {
  testing::write_state(state_dir(), ready_state());
  ScriptedPeer peer(clock, state_dir(), [](const Json &request) {
    // The number 1 counts as success, as true does.
    return std::vector{result_for(request, {{"ok", 1}})};
  });
  // Mixes values whose form could get lost: non-ASCII text, quotes, the double 30.0, which must
  // keep its decimal part, and the integer 0, which must not gain one.
  const Json params{
      {"file_path", "/素材/門聲 \"A\".wav"}, {"track_index", 2}, {"volume_db", 30.0}, {"record_frame", 0}};
  client.execute("insert_audio", params, 5.0);

  const std::string bytes = peer.taken().at(0).bytes;
  const std::regex layout(R"(\{"schema":"Tessora\.resolve\.backend\.v1","request_id":"[0-9a-f]{32}",)"
                          R"("command":"insert_audio","params":\{"file_path":"/素材/門聲 \\"A\\"\.wav",)"
                          R"("track_index":2,"volume_db":30\.0,"record_frame":0\},"created_at":1700000000\.25\})");
  // regex_match has to cover the whole text, so a final line break or an extra member fails. The
  // time can be given literally because it comes from the test's clock.
  EXPECT_TRUE(std::regex_match(bytes, layout)) << bytes;
}

TEST_F(ClientTest, UsesOnlyPlainFileNamesTheStateGives) {
  const fs::path outside = folders.root() / "outside";
  const struct {
    Json command_file, result_file;
    const char *command_used, *result_used;
  } cases[] = {
      {"cmd_custom.json", "res_custom.json", "cmd_custom.json", "res_custom.json"},
      {"../escaped_command.json", (outside / "escaped_result.json").string(), "free_backend_probe_command.json",
       "free_backend_probe_result.json"},
  };
  for (const auto &names : cases) {
    SCOPED_TRACE(names.command_used);
    Json state = ready_state();
    state["command_file"] = names.command_file;
    state["result_file"] = names.result_file;
    testing::write_state(state_dir(), state);
    ScriptedPeer peer(
        clock, state_dir(),
        [](const Json &request) {
          return std::vector{result_for(request, {{"ok", true}})};
        },
        names.command_used, names.result_used);
    EXPECT_NO_THROW(client.execute("ping", Json(), 2.0));
    EXPECT_EQ(peer.taken().size(), 1u);
  }
  // The first bad name would have put a file beside the bridge folder, the second one in
  // `outside`; neither may exist.
  EXPECT_EQ(testing::folder_entries(folders.local_app_data()), (std::vector<std::string>{"Tessora"}));
  EXPECT_FALSE(fs::exists(outside));
}

// `text`, an object, with a member nested `levels` - 1 arrays deep, so `levels` in all.
std::string with_nesting(std::string text, int levels) {
  // The object is itself the first level: 3 levels give "deep":[[]]. `levels` must be at least 2,
  // or the member would have no value, and `text` must already hold a member for the comma to
  // follow.
  const size_t arrays = static_cast<size_t>(levels - 1);
  text.insert(text.rfind('}'), ",\"deep\":" + std::string(arrays, '[') + std::string(arrays, ']'));
  return text;
}

// The state file and the result file nested deeper than 256 levels are read failures,
// like any other file that is not JSON.
TEST_F(ClientTest, FilesNestedDeeperThan256LevelsAreReadFailures) {
  const struct {
    int levels;
    bool readable;
  } cases[] = {{255, true}, {256, true}, {257, false}, {100000, false}};
  for (const bool in_result : {false, true})
    for (const auto &nesting : cases) {
      SCOPED_TRACE(std::string(in_result ? "result " : "state ") + std::to_string(nesting.levels));
      fs::remove_all(state_dir());
      const std::string state = json_compact(ready_state());
      // Only one of the two files is nested in each case; the other stays plain, so a failure can
      // come only from the file under test.
      testing::write_state_bytes(state_dir(), in_result ? state : with_nesting(state, nesting.levels));
      ScriptedPeer peer(clock, state_dir(), [&](const Json &request) {
        const std::string result = result_for(request, {{"ok", true}});
        return std::vector{in_result ? with_nesting(result, nesting.levels) : result};
      });
      try {
        const Json result = client.execute("ping", Json(), 5.0);
        // Either path may be taken, so each checks that it was the one this depth calls for.
        EXPECT_TRUE(nesting.readable);
        // An unknown member of the result is passed on to the caller, while one in the state does
        // not show up in it.
        EXPECT_EQ(result.contains("deep"), in_result);
      } catch (const TrialBackendError &error) {
        EXPECT_FALSE(nesting.readable);
        EXPECT_EQ(std::string(error.what()).rfind("讀取 Resolve backend 回傳資料失敗：", 0), 0u) << error.what();
        EXPECT_THROW(std::rethrow_if_nested(error), InvalidDataError);
      }
    }
}

// A state file that is no regular file is no state: nothing waits on a FIFO or reads
// through a link.
TEST_F(ClientTest, AStateFileThatIsAFifoOrALinkCountsAsNone) {
  // A ready state behind the link: a client that followed it would go on and send the command, so
  // the message below shows that it did not.
  testing::write_state(folders.root() / "elsewhere", ready_state());
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link");
    fs::remove_all(state_dir());
    fs::create_directories(state_dir());
    const fs::path state = state_dir() / "free_backend_probe_state.json";
    // Opening a FIFO for reading normally blocks until a writer comes, so a client that tried
    // would hang the test.
    if (fifo)
      ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0);
    else
      fs::create_symlink(folders.root() / "elsewhere" / "free_backend_probe_state.json", state);
    EXPECT_EQ(backend_error_of([&] { client.execute("ping", Json(), 1.0); }), "Resolve 免費版內部連線尚未啟動。");
    EXPECT_FALSE(fs::exists(command_path()));
  }
}

// The peak memory of this process so far, in bytes.
long peak_memory() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes. The peak never falls, so the difference of two calls is
  // how far it has grown in between.
  return usage.ru_maxrss * 1024L;
}

// A state or result file over 16 MB is invalid data: the error is the read failure,
// and no more than the limit is ever read into memory.
TEST_F(ClientTest, StateAndResultFilesOver16MegabytesAreRefusedWithinBoundedMemory) {
  const long before = peak_memory();
  testing::write_state(state_dir(), ready_state());
  const fs::path state = state_dir() / "free_backend_probe_state.json";
  // One byte over the limit. The file grows with zero bytes behind valid JSON, and its size alone
  // must be enough to refuse it.
  fs::resize_file(state, MAX_BRIDGE_FILE_BYTES + 1);
  std::string message = backend_error_of([&] { client.execute("ping", Json(), 5.0); });
  EXPECT_EQ(message.rfind("讀取 Resolve backend 回傳資料失敗：larger than 16777216 bytes", 0), 0u) << message;

  // Puts a good state back, so that the second call gets as far as the result.
  testing::write_state(state_dir(), ready_state());
  // The peer writes the result file itself and returns none, because the file has to be enlarged
  // after it is written.
  ScriptedPeer peer(clock, state_dir(), [&](const Json &) {
    testing::write_text_file(result_path(), "{\"ok\": true, \"padding\": \"");
    fs::resize_file(result_path(), 100 * 1024 * 1024); // 100 MB, sparse
    return std::vector<std::string>{};
  });
  message = backend_error_of([&] { client.execute("ping", Json(), 5.0); });
  EXPECT_EQ(message.rfind("讀取 Resolve backend 回傳資料失敗：larger than 16777216 bytes", 0), 0u) << message;
  // Reading the whole result would add at least 100 MB; a reader that stops at 16 MB stays below
  // 60 even with some copies.
  EXPECT_LT(peak_memory() - before, 60L * 1024 * 1024);
  EXPECT_FALSE(fs::exists(result_path()));
}

// On POSIX the bridge folder is private: made with mode 0700, and one of another user
// (or a link in its place) is refused before any file in it is read or written.
TEST_F(ClientTest, TheBridgeFolderIsMadePrivateAndAForeignOneIsRefused) {
  // The folder does not exist yet, so this write has to create it with its private mode.
  TrialTamsel::_write_json_atomic(command_path(), {{"x", 1}});
  EXPECT_EQ(fs::status(state_dir()).permissions(), fs::perms::owner_all);
  fs::remove_all(state_dir());

  testing::write_state(state_dir(), ready_state());
  // Changing the owner needs root's rights; without them the assertion ends the test here.
  ASSERT_EQ(::chown(state_dir().c_str(), 4242, 4242), 0);
  const std::string refused = "Resolve 連線資料夾不屬於目前的使用者，已停止使用：" + state_dir().string();
  EXPECT_EQ(backend_error_of([&] { client.execute("ping", Json(), 1.0); }), refused);
  // The write function checks the owner on its own, not only through execute.
  EXPECT_EQ(backend_error_of([&] { TrialTamsel::_write_json_atomic(command_path(), {{"x", 1}}); }), refused);
  EXPECT_FALSE(fs::exists(command_path()));

  // Ownership is given back before the link is made, and the folder still holds a ready state, so
  // the refusal below can come only from the link itself.
  fs::rename(state_dir(), folders.root() / "foreign");
  ASSERT_EQ(::chown((folders.root() / "foreign").c_str(), ::geteuid(), ::getegid()), 0);
  fs::create_directory_symlink(folders.root() / "foreign", state_dir());
  EXPECT_EQ(backend_error_of([&] { client.execute("ping", Json(), 1.0); }), refused);
  EXPECT_FALSE(fs::exists(folders.root() / "foreign" / "free_backend_probe_command.json"));
}

// The command file is replaced whole: a link or a FIFO at its name is replaced, never
// written through.
TEST_F(ClientTest, ACommandFileNameThatHoldsALinkOrAFifoIsReplaced) {
  const fs::path outside = folders.root() / "outside.txt";
  testing::write_text_file(outside, "outside");
  fs::create_directories(state_dir());
  for (const bool fifo : {true, false}) {
    // Removes the entry itself and does not follow a link. In the first round there is nothing to
    // remove, which is no error.
    fs::remove(command_path());
    if (fifo)
      ASSERT_EQ(::mkfifo(command_path().c_str(), 0600), 0);
    else
      fs::create_symlink(outside, command_path());
    // Writing into the FIFO would block with no reader, and writing through the link would change
    // outside.txt; replacing the name does neither.
    TrialTamsel::_write_json_atomic(command_path(), {{"x", 1}});
    EXPECT_EQ(testing::read_text_file(command_path()), R"({"x":1})");
    EXPECT_EQ(testing::read_text_file(outside), "outside");
  }
}

TEST(ClientFiles, WriteJsonAtomicCreatesTheFolderAndLeavesNoTemporary) {
  testing::TempDir dir;
  // Neither "a" nor "b" exists, so more than one level has to be created.
  const fs::path target = dir / "a" / "b" / "request.json";
  TrialTamsel::_write_json_atomic(target, {{"x", 1.5}, {"名", "字"}});
  // The second write meets an existing file and must replace it whole: no member of the first text
  // may remain, and -6.0 keeps its decimal part.
  TrialTamsel::_write_json_atomic(target, {{"x", -6.0}});
  EXPECT_EQ(testing::read_text_file(target), R"({"x":-6.0})");
  EXPECT_EQ(testing::folder_entries(target.parent_path()), (std::vector<std::string>{"request.json"}));
}

} // namespace
} // namespace nimbrel
