/*
 * Plays the far end of the file bridge by polling: a command file is taken and recorded, the
 * test's answer function turns it into result texts, and these wait in a queue until the result
 * path is free. The same poll runs either on a thread of its own or inside the pauses of a fake
 * clock.
 */
#include "tests/tamsel/scripted_peer.h"

#include "trial_free_app/common/atomic_file.h"
#include "trial_free_app/common/paths.h"

namespace nimbrel::testing {
namespace fs = std::filesystem;
namespace {

constexpr std::chrono::milliseconds kPollPause{5};

// The temporary file sits beside its target, so the rename stays within one file system and a
// reader never meets half-written content.
void write_whole(const fs::path &path, const std::string &bytes) {
  fs::path temp = path;
  temp += ".peer.tmp";
  write_file_synced(temp, bytes);
  fs::rename(temp, path);
}

} // namespace

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Json ready_state() {
  return Json{
      {"ok", true},
      {"schema", "Tessora.resolve.backend.v1"},
      {"probe_version", 22},
      {"supported_commands",
       {"ping", "get_context", "export_selected_cards", "get_selected_audio", "insert_audio", "insert_text_plus"}}};
}

// Takes raw bytes so that a test can also write a state that is not valid JSON.
void write_state_bytes(const fs::path &state_dir, const std::string &bytes) {
  create_folders(state_dir);
  write_whole(state_dir / "free_backend_probe_state.json", bytes);
}

void write_state(const fs::path &state_dir, const Json &state) { write_state_bytes(state_dir, json_compact(state)); }

// Fields are merged last, so a test can override request_id or command to forge a mismatched
// answer.
std::string result_for(const Json &request, const Json &fields) {
  Json result{{"request_id", request.at("request_id")}, {"command", request.at("command")}};
  result.update(fields);
  return json_compact(result);
}

// The thread starts in the last initializer, and thread_ is also the last member declared, so
// poll() finds all other members ready.
ScriptedPeer::ScriptedPeer(fs::path state_dir, Answer answer, std::string command_file, std::string result_file)
    : state_dir_(std::move(state_dir)), command_path_(state_dir_ / command_file),
      result_path_(state_dir_ / result_file), answer_(std::move(answer)), now_(&monotonic_seconds), thread_([this] {
        while (!stop_) {
          poll();
          std::this_thread::sleep_for(kPollPause);
        }
      }) {}

// No thread is started; the clock is kept by address and must outlive this peer.
ScriptedPeer::ScriptedPeer(FakeClock &clock, fs::path state_dir, Answer answer, std::string command_file,
                           std::string result_file)
    : state_dir_(std::move(state_dir)), command_path_(state_dir_ / command_file),
      result_path_(state_dir_ / result_file), answer_(std::move(answer)), now_([&clock] { return clock.now(); }),
      clock_(&clock), listener_(clock.on_every_pause([this] { poll(); })) {}

ScriptedPeer::~ScriptedPeer() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
  if (clock_ != nullptr)
    clock_->forget(listener_);
}

std::vector<TakenRequest> ScriptedPeer::taken() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken_;
}

// Taking comes first, so a request can be answered within the same poll.
void ScriptedPeer::poll() {
  if (is_existing_file(command_path_))
    take_request();
  if (!pending_.empty() && !fs::exists(result_path_))
    write_next_result();
}

void ScriptedPeer::take_request() {
  TakenRequest request;
  request.at = now_();
  request.result_file_present = fs::exists(result_path_);
  const fs::path taken_path = state_dir_ / "peer_taken_request";
  // Moving the file away before reading frees the command path for the client's next write.
  fs::rename(command_path_, taken_path);
  request.bytes = read_file_bytes(taken_path);
  fs::remove(taken_path);
  // The answer runs before the lock is taken, so it may call taken() without deadlock; the current
  // request is not listed yet.
  for (auto &text : answer_(parse_json_text(request.bytes)))
    pending_.push_back(std::move(text));
  std::lock_guard<std::mutex> lock(mutex_);
  taken_.push_back(std::move(request));
}

void ScriptedPeer::write_next_result() {
  write_whole(result_path_, pending_.front());
  pending_.erase(pending_.begin());
}

Later::Later(std::chrono::milliseconds delay, std::function<void()> action)
    : thread_([delay, action = std::move(action)] {
        std::this_thread::sleep_for(delay);
        action();
      }) {}

// The thread is always joinable here, since the constructor starts it and copying is deleted.
Later::~Later() { thread_.join(); }

} // namespace nimbrel::testing
