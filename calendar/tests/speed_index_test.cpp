#include "calendar/speed_index.h"

#include <gtest/gtest.h>

#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace calendar {
namespace {

constexpr std::uint8_t TIMER_HOOK = 0x1C;

SpeedIndex measure_in_a_program(qivo_test::TestMachine& tm) {
  SpeedIndex index = 0;
  tm.run([&](pc::Process& p) {
    index = measure_speed_index(p.machine());
    return 0;
  });
  return index;
}

// Under the virtual clock the loop counts a fixed amount per millisecond, so
// two ticks give the index of the reference Pentium, give or take the
// millisecond on which a tick falls.
TEST(SpeedIndex, VirtualClockGivesTheSameIndexEveryRun) {
  qivo_test::TestMachine first;
  qivo_test::TestMachine second;
  const SpeedIndex index = measure_in_a_program(first);
  EXPECT_EQ(measure_in_a_program(second), index);
  EXPECT_GE(index, SPEED_INDEX_P133 - 5);
  EXPECT_LE(index, SPEED_INDEX_P133 + 1);
}

TEST(SpeedIndex, HookIsChainedAndTakenOutAgain) {
  qivo_test::TestMachine tm;
  pc::Machine& m = tm.machine();
  int ticks_seen_before_us = 0;
  const pc::FarPtr earlier = m.add_routine([&](pc::Regs&) { ++ticks_seen_before_us; });
  m.set_vector(TIMER_HOOK, earlier);

  EXPECT_GT(measure_in_a_program(tm), 0);

  EXPECT_EQ(m.vector(TIMER_HOOK), earlier);
  EXPECT_GE(ticks_seen_before_us, 3);
  const int seen = ticks_seen_before_us;
  tm.run([](pc::Process& p) {
    for (int i = 0; i < 5; ++i) p.machine().idle();
    return 0;
  });
  EXPECT_GT(ticks_seen_before_us, seen);
}

}  // namespace
}  // namespace calendar
