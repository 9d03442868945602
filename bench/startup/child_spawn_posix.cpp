/*
 * Starts a child with posix_spawn, waits for it under a time-out and collects its resource use.
 * While the caller blocks in the wait, a watchdog thread holds the deadline and kills the child
 * when it passes. The child is reaped only after that thread has ended, so its pid cannot be
 * reused while a kill is still possible.
 */
#include "bench/startup/child_spawn_posix.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace nimbrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged. The closing null marks the end of the list for posix_spawn.
std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> result;
  for (std::string &text : texts)
    result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Kills the child when it has not ended within the time-out, unless stopped first.
class Watchdog {
public:
  Watchdog(pid_t pid, double timeout_seconds)
      : thread_([this, pid, timeout_seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_seconds);
          // The predicate covers spurious wake-ups and a stop that came before the wait began.
          if (!condition_.wait_until(lock, deadline, [this] { return ended_; })) {
            fired_ = true;
            kill(pid, SIGKILL); // not reaped yet: the pid is still the child's
          }
        }) {}
  // Call while the child is not reaped yet. Whether the time-out struck.
  bool stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    condition_.notify_one();
    // The join makes it sound to read fired_ without the lock. It is also required, since
    // destroying a joinable std::thread ends the program.
    thread_.join();
    return fired_;
  }

private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool ended_ = false;
  bool fired_ = false;
  // Declared last, so the mutex, condition and flags exist before the thread starts to use them.
  std::thread thread_;
};

double seconds(const timeval &time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

} // namespace

double steady_seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

pid_t spawn_child(const std::string &program, std::vector<std::string> arguments,
                  std::vector<std::string> environment) {
  // By convention argv[0] is the program. It is inserted before the pointers are taken, because
  // the insertion moves the strings.
  arguments.insert(arguments.begin(), program);
  std::vector<char *> argv = pointers(arguments);
  std::vector<char *> envp = pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno, and takes program as a path
  // without searching PATH.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  return pid;
}

ChildRun wait_for_child(pid_t pid, double started, double timeout_seconds) {
  ChildRun run;
  Watchdog watchdog(pid, timeout_seconds);
  siginfo_t info{};
  // WNOWAIT reports the end but leaves the child unreaped, which keeps its pid reserved until the
  // watchdog has stopped.
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  // Read before the watchdog is joined, so the join does not count in the time.
  run.seconds = steady_seconds() - started;
  run.timed_out = watchdog.stop();
  int status = 0;
  rusage usage{};
  // Reaps the child and fetches its resource use in one call.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.exited = WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // For example, 50000 KiB become 51.2 MB.
  run.peak_mb = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; // ru_maxrss is in KiB on Linux
  return run;
}

} // namespace nimbrel::bench
