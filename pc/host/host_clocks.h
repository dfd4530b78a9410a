// The host's clocks as the machine sees them: its local calendar time (for
// the date and time at boot and for file time stamps) and its monotonic
// clock (for the machine's own time). The machine gets the host's own
// (`system_clocks()`); a test may give it one that says what it is told.
#pragma once

#include <cstdint>
#include <memory>

namespace pc {

// A local calendar time of the host: month 1-12, day 1-31.
struct HostLocalTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class HostClocks {
 public:
  virtual ~HostClocks() = default;
  // The host's local date and time now.
  virtual HostLocalTime local_now() = 0;
  // The local time of a host time stamp (seconds since the epoch).
  virtual HostLocalTime local_time_of(int64_t seconds) = 0;
  // The host time stamp of a local time (daylight saving as the host has it).
  virtual int64_t seconds_of_local(const HostLocalTime& local) = 0;
  // Milliseconds of a clock that never goes back, from an arbitrary start.
  virtual uint64_t monotonic_ms() = 0;
  // Gives the host a rest for a while.
  virtual void sleep_ms(uint64_t ms) = 0;
};

std::shared_ptr<HostClocks> system_clocks();

}  // namespace pc
