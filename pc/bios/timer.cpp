#include "pc/bios/timer.h"

#include <algorithm>

#include "pc/machine/clock.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

constexpr uint32_t TICK_FIELD = (uint32_t{bda::SEGMENT} << 4) + bda::TICK_COUNT;
constexpr uint32_t ROLLOVER_FIELD = (uint32_t{bda::SEGMENT} << 4) + bda::TICK_ROLLOVER;
// After the host was asleep the count can jump by hours; the tick hook is not
// run more often than this in one go.
constexpr uint64_t MAX_HOOK_CALLS_PER_UPDATE = 1000;

uint8_t bcd(int value) {
  return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

}  // namespace

Timer::Timer(Machine& machine, uint64_t boot_ms_of_day)
    : machine_(machine), boot_ms_of_day_(boot_ms_of_day % MS_PER_DAY) {
  Memory& m = machine_.memory();
  uint64_t now = day_ms();
  last_absolute_tick_ = (now / MS_PER_DAY) * TICKS_PER_DAY + ticks_of_day_ms(now);
  uint32_t count = static_cast<uint32_t>(last_absolute_tick_ % TICKS_PER_DAY);
  for (int i = 0; i < 4; ++i) *m.linear(TICK_FIELD + i) = static_cast<uint8_t>(count >> (8 * i));
  *m.linear(ROLLOVER_FIELD) = 0;
  // Only the low byte is mapped to read(); the three bytes above it are plain memory, as current
  // as the last update().
  m.map_device(TICK_FIELD, TICK_FIELD, this);
}

Timer::~Timer() {
  machine_.memory().unmap_device(this);
}

uint64_t Timer::day_ms() const {
  return boot_ms_of_day_ + machine_.clock().now_ms();
}

void Timer::update() {
  if (updating_) return;
  uint64_t now = day_ms();
  // Every BIOS service brings the count up to the clock: while the clock
  // stays inside the tick it was last seen in, nothing can have changed.
  if (now >= same_tick_from_ && now < same_tick_until_) return;
  const uint64_t day_start = (now / MS_PER_DAY) * MS_PER_DAY;
  const uint32_t tick_of_day = ticks_of_day_ms(now);
  same_tick_from_ = day_start + day_ms_of_tick(tick_of_day);
  same_tick_until_ = day_start + day_ms_of_tick(uint64_t{tick_of_day} + 1);
  int64_t absolute = static_cast<int64_t>((now / MS_PER_DAY) * TICKS_PER_DAY + tick_of_day);
  absolute += tick_offset_;
  if (absolute < 0) absolute = 0;
  uint64_t tick = static_cast<uint64_t>(absolute);
  if (tick == last_absolute_tick_) return;
  Memory& m = machine_.memory();
  if (tick / TICKS_PER_DAY > last_absolute_tick_ / TICKS_PER_DAY) *m.linear(ROLLOVER_FIELD) = 1;
  uint64_t passed = tick > last_absolute_tick_ ? tick - last_absolute_tick_ : 0;
  last_absolute_tick_ = tick;
  uint32_t count = static_cast<uint32_t>(tick % TICKS_PER_DAY);
  for (int i = 0; i < 4; ++i) *m.linear(TICK_FIELD + i) = static_cast<uint8_t>(count >> (8 * i));

  updating_ = true;
  try {
    for (uint64_t i = 0; i < std::min(passed, MAX_HOOK_CALLS_PER_UPDATE); ++i) {
      Regs r;
      machine_.interrupt(TIMER_HOOK_INTERRUPT, r);
    }
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void Timer::wait_step(bool hurry) {
  Clock& clock = machine_.clock();
  if (clock.is_virtual() || hurry) {
    uint64_t now = day_ms();
    uint64_t day_start = (now / MS_PER_DAY) * MS_PER_DAY;
    // From midnight, tick 0, the next tick begins at 55 ms, so the clock skips 55. On the day's
    // last tick this gives the next midnight.
    uint64_t next = day_start + day_ms_of_tick(ticks_of_day_ms(now) + uint64_t{1});
    clock.skip(std::max<uint64_t>(next - now, 1));
  } else {
    clock.advance(1);
  }
  update();
}

uint32_t Timer::ticks() {
  update();
  const Memory& m = machine_.memory();
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{*m.linear(TICK_FIELD + i)} << (8 * i);
  return v;
}

uint32_t Timer::read_by_program() {
  uint32_t value = ticks();
  // Two equal counts in a row mean polling. The count is read again after the hook, so the program
  // gets the time that the wait has reached.
  if (have_last_read_ && value == last_read_ && clock_watched_) {
    clock_watched_();
    value = ticks();
  }
  have_last_read_ = true;
  last_read_ = value;
  return value;
}

uint8_t Timer::read(uint32_t address, uint8_t stored) {
  if (address != TICK_FIELD) return stored;
  return static_cast<uint8_t>(read_by_program());
}

bool Timer::write(uint32_t, uint8_t) {
  return true;
}

void Timer::service(Regs& r) {
  r.carry = false;
  switch (r.ah()) {
    case time_service::READ_TICKS: {
      uint32_t count = read_by_program();
      uint8_t* rollover = machine_.memory().linear(ROLLOVER_FIELD);
      r.set_al(*rollover);
      *rollover = 0;
      r.cx = static_cast<uint16_t>(count >> 16);
      r.dx = static_cast<uint16_t>(count);
      return;
    }
    case time_service::SET_TICKS: {
      update();
      uint32_t wanted = (uint32_t{r.cx} << 16 | r.dx) % TICKS_PER_DAY;
      uint32_t now = static_cast<uint32_t>(last_absolute_tick_ % TICKS_PER_DAY);
      tick_offset_ += static_cast<int64_t>(wanted) - static_cast<int64_t>(now);
      same_tick_until_ = 0;  // the count no longer follows from the clock alone
      last_absolute_tick_ = last_absolute_tick_ - now + wanted;
      Memory& m = machine_.memory();
      for (int i = 0; i < 4; ++i)
        *m.linear(TICK_FIELD + i) = static_cast<uint8_t>(wanted >> (8 * i));
      have_last_read_ = false;
      return;
    }
    case time_service::READ_CLOCK: {  // BCD
      update();
      uint64_t seconds = (day_ms() % MS_PER_DAY) / 1000;
      r.set_ch(bcd(static_cast<int>(seconds / 3600)));
      r.set_cl(bcd(static_cast<int>(seconds / 60 % 60)));
      r.set_dh(bcd(static_cast<int>(seconds % 60)));
      r.set_dl(0);
      return;
    }
    case time_service::READ_DATE: {  // BCD
      DosDate d = machine_.real_time_clock().date();
      r.set_ch(bcd(d.year / 100));
      r.set_cl(bcd(d.year % 100));
      r.set_dh(bcd(d.month));
      r.set_dl(bcd(d.day));
      return;
    }
    case time_service::SET_CLOCK:
    case time_service::SET_DATE:
      // The machine's clock is the host's (or the virtual one): setting the
      // real-time clock is accepted and has no effect.
      return;
    default:
      r.carry = true;
      return;
  }
}

}  // namespace pc
