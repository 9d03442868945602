#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tamsel/fake_clock.h"
#include "trial_free_app/common/json_text.h"

// A stand-in for the scripts inside Resolve, driven by the test: it writes state files
// and takes each request from the command file and answers it with the result texts
// the test gives, either on its own thread or in every pause of a client that runs
// on a FakeClock.
namespace nimbrel::testing {

// A ready state of the expected protocol, version and commands.
Json ready_state();
// Writes the state file whole (temporary file, then rename).
void write_state(const std::filesystem::path &state_dir, const Json &state);
void write_state_bytes(const std::filesystem::path &state_dir, const std::string &bytes);
// A result text answering `request`: its request_id and command, then `fields`.
std::string result_for(const Json &request, const Json &fields);

struct TakenRequest {
  std::string bytes;
  double at = 0.0;                  // monotonic seconds, or the FakeClock's time
  bool result_file_present = false; // when it was taken
};

class ScriptedPeer {
public:
  // The result texts for one request; each is written once the previous one has been
  // taken away. An empty list leaves the request unanswered.
  using Answer = std::function<std::vector<std::string>(const Json &request)>;

  ScriptedPeer(std::filesystem::path state_dir, Answer answer,
               std::string command_file = "free_backend_probe_command.json",
               std::string result_file = "free_backend_probe_result.json");
  // Looks at the bridge files at the end of every pause of a client on `clock`.
  ScriptedPeer(FakeClock &clock, std::filesystem::path state_dir, Answer answer,
               std::string command_file = "free_backend_probe_command.json",
               std::string result_file = "free_backend_probe_result.json");
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer &) = delete;
  ScriptedPeer &operator=(const ScriptedPeer &) = delete;

  // Every request taken so far; the command file is moved away when taken, so each
  // write of the client shows as one entry.
  std::vector<TakenRequest> taken() const;

private:
  void poll();
  void take_request();
  void write_next_result();

  std::filesystem::path state_dir_, command_path_, result_path_;
  Answer answer_;
  std::vector<std::string> pending_;
  mutable std::mutex mutex_;
  std::vector<TakenRequest> taken_;
  std::function<double()> now_;
  FakeClock *clock_ = nullptr;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `action` on its own thread after `delay`; waits for it when destroyed.
class Later {
public:
  Later(std::chrono::milliseconds delay, std::function<void()> action);
  ~Later();
  Later(const Later &) = delete;
  Later &operator=(const Later &) = delete;

private:
  std::thread thread_;
};

double monotonic_seconds();

} // namespace nimbrel::testing
