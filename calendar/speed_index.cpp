#include "calendar/speed_index.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace calendar {
namespace {

constexpr std::uint8_t TIMER_HOOK_INTERRUPT = 0x1C;
constexpr int TICKS_TO_SEE = 3;
// A machine whose timer does not tick must not hang the start-up: after a
// second of machine time (18 ticks), or after as many waits as a host could
// pass in that second, the loop gives up and the index stays 0.
constexpr std::uint64_t GIVE_UP_AFTER_MS = 1000;
constexpr int GIVE_UP_AFTER_WAITS = 100000;

// The busy loop's 32-bit counter: it runs at BUSY_COUNTS_PER_MS from the start
// of the measurement and wraps as a 32-bit register would.
class BusyCounter {
 public:
  explicit BusyCounter(pc::Clock& clock) : clock_(clock), start_ms_(clock.now_ms()) {}
  std::uint32_t count() const {
    return static_cast<std::uint32_t>((clock_.now_ms() - start_ms_) * BUSY_COUNTS_PER_MS);
  }
  std::uint64_t elapsed_ms() const { return clock_.now_ms() - start_ms_; }

 private:
  pc::Clock& clock_;
  std::uint64_t start_ms_;
};

// What the tick hook keeps: the ticks it saw and the counter at the first and
// at the third of them, where the loop stops.
struct TickRecord {
  int ticks_seen = 0;
  std::uint32_t at_first = 0;
  std::uint32_t at_third = 0;
};

// Puts a routine into the interrupt 1Ch chain for its lifetime; the handler
// that was there before still sees every tick.
class TimerHook {
 public:
  TimerHook(pc::Machine& machine, std::function<void()> on_tick) : machine_(machine) {
    ours_ = machine_.hook_interrupt(
        TIMER_HOOK_INTERRUPT, [on_tick = std::move(on_tick)](pc::Regs&, const pc::InterruptChain&) {
          on_tick();
          return pc::HookResult::pass_on;
        });
  }
  ~TimerHook() { machine_.unhook_interrupt(TIMER_HOOK_INTERRUPT, ours_); }
  TimerHook(const TimerHook&) = delete;
  TimerHook& operator=(const TimerHook&) = delete;

 private:
  pc::Machine& machine_;
  pc::FarPtr ours_;
};

void record_tick(TickRecord& record, std::uint32_t count) {
  ++record.ticks_seen;
  if (record.ticks_seen == 1) record.at_first = count;
  if (record.ticks_seen == 3) record.at_third = count;
}

}  // namespace

SpeedIndex measure_speed_index(pc::Machine& machine) {
  BusyCounter counter(machine.clock());
  TickRecord record;
  TimerHook hook(machine, [&] { record_tick(record, counter.count()); });

  int waits = 0;
  while (record.ticks_seen < TICKS_TO_SEE) {
    if (counter.elapsed_ms() > GIVE_UP_AFTER_MS || waits >= GIVE_UP_AFTER_WAITS) return 0;
    machine.idle();
    ++waits;
  }
  const std::uint32_t counted = record.at_third - record.at_first;
  return static_cast<SpeedIndex>(std::min<std::uint32_t>(counted / SPEED_INDEX_DIVISOR,
                                                         std::numeric_limits<SpeedIndex>::max()));
}

}  // namespace calendar
