#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "trial_free_app/tamsel/client_clock.h"

// A clock for the command client whose time moves only while the client pauses:
// every wait takes exactly its length, whatever the machine's load, and what the
// test schedules happens at a fixed point of the client's time.
namespace nimbrel::testing {

// Header only, so that test programs which take the scripted peer's source alone
// still link.
class FakeClock {
public:
  // The wall time every request of the client carries.
  static constexpr double WALL_TIME = 1700000000.25;

  ClientClock client_clock() {
    return {[this] { return now_; }, [this](double seconds) { pause(seconds); }, [] { return WALL_TIME; }};
  }
  double now() const { return now_; }

  // Runs `action` when the client's pauses take the time to `when`.
  void at(double when, std::function<void()> action) { scheduled_.emplace(when, std::move(action)); }
  // Runs `action` at the end of every pause of the client, until forgotten.
  int on_every_pause(std::function<void()> action) {
    listeners_.emplace(next_listener_, std::move(action));
    return next_listener_++;
  }
  void forget(int listener) { listeners_.erase(listener); }

private:
  void pause(double seconds) {
    const double end = now_ + seconds;
    while (!scheduled_.empty() && scheduled_.begin()->first <= end) {
      auto due = scheduled_.extract(scheduled_.begin());
      now_ = due.key();
      due.mapped()();
    }
    now_ = end;
    for (const auto &listener : std::map<int, std::function<void()>>(listeners_))
      listener.second();
  }

  double now_ = 1000.0;
  std::multimap<double, std::function<void()>> scheduled_;
  std::map<int, std::function<void()>> listeners_;
  int next_listener_ = 0;
};

} // namespace nimbrel::testing
