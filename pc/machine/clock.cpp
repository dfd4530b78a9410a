#include "pc/machine/clock.h"

#include <thread>

namespace pc {

uint64_t HostClock::now_ms() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return skipped_ms_ + static_cast<uint64_t>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void HostClock::advance(uint64_t ms) {
  // Programs poll in tight loops; give the host a rest between polls.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(ms, 50)));
}

}  // namespace pc
