#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "trial_free_app/common/json_text.h"

#include <QTemporaryDir>

class QProcess;

// The scripts that run inside Resolve, started as a process of their own over the
// simulated Resolve of the script tests, and met only through the bridge files, as the
// program meets them inside Resolve.
namespace nimbrel::testing {

class FakeWorker {
public:
  // Starts the worker from `scripts_dir` over the Resolve that `fixture` describes,
  // recording its API calls in `calls`, and waits until the state file in the bridge
  // folder (found from the environment this process hands down) says ready. The worker
  // runs in a working folder of its own, as Resolve does.
  // Throws RuntimeError when the worker ends first or is not ready in time.
  FakeWorker(const std::filesystem::path &fixture, const std::filesystem::path &calls,
             const std::filesystem::path &scripts_dir);
  // Stops the worker when it still runs.
  ~FakeWorker();
  FakeWorker(const FakeWorker &) = delete;
  FakeWorker &operator=(const FakeWorker &) = delete;

  // SIGTERM, then waits for the end; a worker that does not end in time is killed.
  // The exit status, or -1 when it crashed or had to be killed.
  int stop();

  // The recorded API calls of one name ("MediaPool.AppendToTimeline"), in order.
  Json recorded_calls(std::string_view name) const;

private:
  void wait_until_ready();

  std::filesystem::path calls_;
  QTemporaryDir working_folder_;
  std::unique_ptr<QProcess> process_;
};

} // namespace nimbrel::testing
