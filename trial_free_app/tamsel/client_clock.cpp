/*
 * Builds the real clock from three stateless lambdas: steady time for intervals, which setting the
 * wall time cannot shift, a thread sleep and system time for stamps.
 */
#include "trial_free_app/tamsel/client_clock.h"

#include <chrono>
#include <thread>

namespace nimbrel {

ClientClock system_client_clock() {
  return {[] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
          [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); },
          [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }};
}

} // namespace nimbrel
