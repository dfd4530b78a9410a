// Time as the machine sees it: milliseconds since boot, from the host's
// monotonic clock or from a virtual clock that moves only when told to; and
// the real-time clock that keeps the date and time, as the PC's CMOS does.
#pragma once

#include <cstdint>

#include "pc/machine/config.h"

namespace pc {

class HostClocks;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the machine booted.
  virtual uint64_t now_ms() = 0;
  virtual bool is_virtual() const = 0;
  // Lets time pass; a real clock sleeps for short waits instead of spinning.
  virtual void advance(uint64_t ms) = 0;
  // Moves time on at once, without waiting: for waits that nothing can end
  // early (no key will ever come), so that they take no real time.
  virtual void skip(uint64_t ms) = 0;
};

class HostClock : public Clock {
 public:
  explicit HostClock(HostClocks& host);
  uint64_t now_ms() override;
  bool is_virtual() const override { return false; }
  void advance(uint64_t ms) override;
  void skip(uint64_t ms) override { skipped_ms_ += ms; }

 private:
  HostClocks& host_;
  uint64_t start_ms_;
  uint64_t skipped_ms_ = 0;
};

class VirtualClock : public Clock {
 public:
  uint64_t now_ms() override { return now_; }
  bool is_virtual() const override { return true; }
  void advance(uint64_t ms) override { now_ += ms; }
  void skip(uint64_t ms) override { now_ += ms; }

 private:
  uint64_t now_ = 0;
};

// The battery-backed clock of the PC: the date and time the machine booted
// with, moved on by the machine's clock. The BIOS timer, the CMOS and DOS
// all read the date and time here; setting it is not offered (the
// machine's time is the host's, or the virtual one).
class RealTimeClock {
 public:
  RealTimeClock(Clock& clock, const DosDate& date, const DosTime& time);
  DosDate date();
  // With hundredths from the machine clock's milliseconds.
  DosTime time();
  int weekday();  // 0 = Sunday

 private:
  // Seconds since 1970-01-01 00:00 of the local calendar (no time zone).
  int64_t seconds();

  Clock& clock_;
  int64_t boot_seconds_;
};

}  // namespace pc
