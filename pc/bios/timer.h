// The timer tick of the BIOS: the tick count at 0040:006C (18.2 per second
// since midnight, with the midnight flag at 0040:0070), the timer-tick hook
// interrupt 1Ch, and the time-of-day services of interrupt 1Ah.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {

// The functions of interrupt 1Ah (AH), for the service and its callers.
namespace time_service {
constexpr uint8_t READ_TICKS = 0x00;
constexpr uint8_t SET_TICKS = 0x01;
constexpr uint8_t READ_CLOCK = 0x02;
constexpr uint8_t SET_CLOCK = 0x03;
constexpr uint8_t READ_DATE = 0x04;
constexpr uint8_t SET_DATE = 0x05;
}  // namespace time_service

class Machine;

// Ticks of a day: the PIT's 1 193 180 Hz divided by 65 536, over 86 400 s.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
constexpr uint64_t MS_PER_DAY = 86'400'000;

// The tick count that `ms` milliseconds after midnight stands for.
constexpr uint32_t ticks_of_day_ms(uint64_t ms) {
  return static_cast<uint32_t>((ms % MS_PER_DAY) * TICKS_PER_DAY / MS_PER_DAY);
}
// The first millisecond of the day whose tick count is `tick`.
constexpr uint64_t day_ms_of_tick(uint64_t tick) {
  return (tick * MS_PER_DAY + TICKS_PER_DAY - 1) / TICKS_PER_DAY;
}

class Timer : public MemoryDevice {
 public:
  // `boot_ms_of_day`: the time of day of the machine's boot, in ms.
  Timer(Machine& machine, uint64_t boot_ms_of_day);
  ~Timer() override;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Brings the BIOS data area up to the clock: the tick count, the midnight
  // flag, and one call of interrupt 1Ch per tick that passed.
  void update();
  // Lets the time of one wait of a program pass: the virtual clock moves to
  // the next tick; the host clock is given a short rest.
  // One wait point's worth of time: to the next tick with the virtual clock,
  // a short rest with the host clock; `hurry` goes to the next tick at once
  // with either.
  void wait_step(bool hurry = false);
  // The tick count of the clock now (after update()).
  uint32_t ticks();
  // Milliseconds since midnight of the boot day, including whole days passed.
  uint64_t day_ms() const;

  // A program that reads the tick count and gets the same count as at its
  // read before is watching the clock: `hook` is the wait it is in (the
  // machine lets time pass there). Reads through the data area and through
  // interrupt 1Ah count alike.
  void set_clock_watch_hook(std::function<void()> hook) { clock_watched_ = std::move(hook); }
  // The tick count as a program reads it.
  uint32_t read_by_program();

  // MemoryDevice: reads of the tick count's low byte in the data area.
  uint8_t read(uint32_t address, uint8_t stored) override;
  bool write(uint32_t address, uint8_t value) override;

  // Interrupt 1Ah.
  void service(Regs& r);

  Machine& machine_;
  uint64_t boot_ms_of_day_;
  // INT 1Ah function 01h moves the count; kept as an offset in ticks.
  int64_t tick_offset_ = 0;
  uint64_t last_absolute_tick_ = 0;  // ticks since boot day midnight, last update
  // The machine times (day_ms) of the tick the clock was in at the last update.
  uint64_t same_tick_from_ = 0;
  uint64_t same_tick_until_ = 0;
  bool have_last_read_ = false;
  uint32_t last_read_ = 0;
  bool updating_ = false;
  std::function<void()> clock_watched_;
};

}  // namespace pc
