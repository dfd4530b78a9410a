// Time as the machine sees it: milliseconds since boot, from the host's
// monotonic clock or from a virtual clock that moves only when told to.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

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
  HostClock() : start_(std::chrono::steady_clock::now()) {}
  uint64_t now_ms() override;
  bool is_virtual() const override { return false; }
  void advance(uint64_t ms) override;
  void skip(uint64_t ms) override { skipped_ms_ += ms; }

 private:
  std::chrono::steady_clock::time_point start_;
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

}  // namespace pc
