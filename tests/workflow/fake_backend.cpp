/*
 * Plays the Resolve side for workflow tests: a ready state goes into the bridge folder, then the
 * peer hands each request to answer, which records it and picks the reply scripted for its
 * command. Tests use the object from their own thread while answer runs on the peer's, so the
 * shared containers are touched under mutex_.
 */
#include "tests/workflow/fake_backend.h"

#include "trial_free_app/tamsel/resolve_protocol.h"

namespace nimbrel::testing {
namespace {

// The bridge folder with a ready state in it.
std::filesystem::path ready_bridge_folder() {
  const std::filesystem::path folder = bridge_state_dir();
  write_state(folder, ready_state());
  return folder;
}

} // namespace

// The folder argument is evaluated first, so the ready state is in place before the peer starts.
FakeBackend::FakeBackend() : peer_(ready_bridge_folder(), [this](const Json &request) { return answer(request); }) {}

void FakeBackend::reply(const std::string &command, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[command].push_back(std::move(reply));
}

void FakeBackend::reply(const std::string &command, const Json &fields) {
  reply(command, [fields](const Json &) { return fields; });
}

std::vector<SentCommand> FakeBackend::sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<std::string> FakeBackend::sent_commands() const {
  std::vector<std::string> names;
  for (const SentCommand &command : sent())
    names.push_back(command.command);
  return names;
}

std::vector<std::string> FakeBackend::answer(const Json &request) {
  Reply reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A request written again while its answer is on the way is answered once.
    if (!answered_ids_.insert(request.value("request_id", "")).second)
      return {};
    const std::string command = request.value("command", "");
    sent_.push_back({command, request.value("params", Json::object())});
    auto &queue = replies_[command];
    if (!queue.empty()) {
      reply = std::move(queue.front());
      queue.pop_front();
    }
  }
  // The lock is released by now, so a scripted reply may call sent() without a deadlock. Its
  // fields are merged over the default and can turn ok to false.
  Json fields{{"ok", true}};
  if (reply)
    fields.update(reply(request.value("params", Json::object())));
  return {result_for(request, fields)};
}

} // namespace nimbrel::testing
