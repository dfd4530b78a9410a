/*
 * Checks the BIOS tick count at 0040:006C against the machine's clock, along with the hook on
 * interrupt 1Ch and the services of interrupt 1Ah. A start time goes in through Options, before
 * the machine is built. Reading the count is not passive: a repeated read lets time pass, so the
 * number and order of reads in a test decide the values it can expect.
 */
#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/bios/timer.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

uint32_t bda_ticks(pc::Machine& m) {
  return m.memory().peek32({0x40, 0x6C});
}

TEST(Timer, TickCountFollowsTheTimeOfDay) {
  struct Case {
    const char* time;
    uint32_t ticks;
  };
  // 1 573 040 ticks a day: noon is half of them; one second is 18 or 19.
  for (const Case& c : {Case{"00:00:00", 0}, Case{"12:00:00", 786520}, Case{"00:00:01", 18},
                        Case{"23:59:59", 1573021}}) {
    Options o;
    o.time = c.time;
    TestMachine tm(o);
    EXPECT_EQ(tm.bios().timer().ticks(), c.ticks) << c.time;
  }
}

TEST(Timer, AProgramWatchingTheCountSeesItMoveOneTickAtATime) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  uint32_t first = bda_ticks(m);
  uint64_t ms = m.clock().now_ms();
  EXPECT_EQ(bda_ticks(m), first + 1);  // the same count again: time passes
  EXPECT_EQ(bda_ticks(m), first + 2);
  EXPECT_LE(m.clock().now_ms() - ms, 2 * 55u);
  m.idle();
  EXPECT_EQ(bda_ticks(m), first + 3);
  // The BIOS service counts as a read as well.
  EXPECT_EQ(tm.bios().tick_count(), first + 4);
}

TEST(Timer, MidnightSetsTheFlagOnceAndTheCountStartsAgain) {
  Options o;
  o.time = "23:59:59";
  TestMachine tm(o);
  pc::Machine& m = tm.machine();
  // The reads themselves move the count on, so the loop ends: 23:59:59 is tick 1573021, 19 short
  // of the wrap to 0.
  while (bda_ticks(m) != 0) {
  }
  pc::Regs r;
  r.set_ah(0x00);
  m.interrupt(0x1A, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_LE(r.dx, 1);
  // The first call handed over the midnight flag in AL and cleared it.
  r.set_ah(0x00);
  m.interrupt(0x1A, r);
  EXPECT_EQ(r.al(), 0);
}

TEST(Timer, TheTickHookRunsOncePerTick) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  int ticks = 0;
  m.hook_interrupt(0x1C, [&ticks](pc::Regs&, const pc::InterruptChain&) {
    ++ticks;
    return pc::HookResult::handled;
  });
  for (int i = 0; i < 10; ++i) m.idle();
  EXPECT_EQ(ticks, 10);
}

TEST(Timer, RealTimeClockAndSettingTheCount) {
  Options o;
  o.date = "1996-02-29";
  o.time = "13:45:07";
  TestMachine tm(o);
  pc::Machine& m = tm.machine();
  pc::Regs r;
  r.set_ah(0x02);
  m.interrupt(0x1A, r);
  // The clock answers in packed BCD: 13 hours is 0x13, not 0x0D.
  EXPECT_EQ(r.ch(), 0x13);
  EXPECT_EQ(r.cl(), 0x45);
  EXPECT_EQ(r.dh(), 0x07);
  r.set_ah(0x04);
  m.interrupt(0x1A, r);
  EXPECT_EQ(r.cx, 0x1996);
  EXPECT_EQ(r.dx, 0x0229);
  r.set_ah(0x01);
  // CX is the high word of the count, DX the low one.
  r.cx = 0;
  r.dx = 100;
  m.interrupt(0x1A, r);
  EXPECT_EQ(tm.bios().timer().ticks(), 100u);
  m.idle();
  EXPECT_EQ(tm.bios().timer().ticks(), 101u);
}

}  // namespace
