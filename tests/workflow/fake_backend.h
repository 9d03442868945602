#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/tamsel/scripted_peer.h"
#include "trial_free_app/common/json_text.h"

// The scripts inside Resolve as the asset actions meet them: a ready state in the
// bridge folder, and on a thread of its own each new request answered with the reply
// the test scripted for its command.
namespace nimbrel::testing {

struct SentCommand {
  std::string command;
  Json params; // in the order sent
};

class FakeBackend {
public:
  // The result fields for one request (`ok` true unless they say otherwise). Runs on
  // the backend's thread.
  using Reply = std::function<Json(const Json &params)>;

  FakeBackend();
  FakeBackend(const FakeBackend &) = delete;
  FakeBackend &operator=(const FakeBackend &) = delete;

  // Scripts the reply to the next `command` not yet scripted; a command without one
  // is answered {"ok": true}.
  void reply(const std::string &command, Reply reply);
  void reply(const std::string &command, const Json &fields);

  // Every request answered, once each, in order.
  std::vector<SentCommand> sent() const;
  std::vector<std::string> sent_commands() const;

private:
  std::vector<std::string> answer(const Json &request);

  mutable std::mutex mutex_;
  std::map<std::string, std::deque<Reply>> replies_;
  std::set<std::string> answered_ids_;
  std::vector<SentCommand> sent_;
  ScriptedPeer peer_; // last: its thread stops before the rest goes
};

} // namespace nimbrel::testing
