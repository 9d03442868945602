#pragma once

#include <functional>

#include "trial_free_app/tamsel/tamsel_export.h"

// The time the command client reads and waits on, in seconds; tests give a clock of
// their own, so the client's waits do not depend on the machine's load.
namespace nimbrel {

struct ClientClock {
  std::function<double()> monotonic_now;       // for time-outs and elapsed times
  std::function<void(double)> pause;           // blocks this thread for that long
  std::function<double()> seconds_since_epoch; // the wall time a request is made
};

// The steady clock, the thread's sleep and the system clock.
TAMSEL_API ClientClock system_client_clock();

} // namespace nimbrel
