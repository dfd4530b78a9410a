// The multiplex interrupt with everything on it at once: the XMS driver, the
// CD-ROM extension, the EMS manager beside it, and a program's own hook.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

constexpr uint16_t OWN_FUNCTION = 0xD200;  // a multiplex number of the program's own
constexpr uint16_t OWN_SIGNATURE = 0x5157;

Options full_machine() {
  Options o;
  o.drives = {{'D', pc::DriveKind::cdrom}, {'E', pc::DriveKind::cdrom}};
  o.variables["QIVO_XMS"] = "1M";
  o.variables["QIVO_EMS"] = "1M";
  return o;
}

pc::Regs multiplex(pc::Machine& m, uint16_t ax) {
  pc::Regs r;
  r.ax = ax;
  m.interrupt(0x2F, r);
  return r;
}

// What every service of the machine answers; the same before and after a
// program hooks and unhooks.
void expect_every_service_answers(pc::Machine& m) {
  EXPECT_EQ(multiplex(m, 0x4300).al(), 0x80) << "XMS driver installed";
  pc::Regs entry = multiplex(m, 0x4310);
  EXPECT_TRUE(m.has_routine(pc::FarPtr{entry.es, entry.bx})) << "XMS entry";
  pc::Regs version;
  version.set_ah(0x00);
  m.call_routine(pc::FarPtr{entry.es, entry.bx}, version);
  EXPECT_EQ(version.ax, 0x0200) << "XMS version through the entry";

  pc::Regs cd = multiplex(m, 0x1500);
  EXPECT_EQ(cd.bx, 2) << "CD-ROM drives";
  EXPECT_EQ(cd.cx, 3) << "first CD-ROM drive D:";
  pc::Regs check;
  check.ax = 0x150B;
  check.cx = 4;  // E:
  m.interrupt(0x2F, check);
  EXPECT_EQ(check.ax, 0x5AD8);

  pc::Regs ems;
  ems.set_ah(0x40);
  m.interrupt(0x67, ems);
  EXPECT_EQ(ems.ah(), 0) << "EMS status";

  pc::Regs unknown = multiplex(m, 0x7A00);
  EXPECT_EQ(unknown.ax, 0x7A00) << "nobody answers NetWare: the call comes back as it went";
}

TEST(InterruptChain, XmsEmsCdromAndAProgramHookAllAnswer) {
  TestMachine tm(full_machine());
  pc::Machine& m = tm.machine();
  expect_every_service_answers(m);

  int own_calls = 0;
  ASSERT_EQ(tm.run([&](pc::Process& p) {
    pc::Machine& pm = p.machine();
    pc::FarPtr hook = pm.hook_interrupt(0x2F, [&](pc::Regs& r, const pc::InterruptChain&) {
      ++own_calls;
      if (r.ax != OWN_FUNCTION) return pc::HookResult::pass_on;
      r.set_al(0xFF);
      r.bx = OWN_SIGNATURE;
      return pc::HookResult::handled;
    });
    pc::Regs own = multiplex(pm, OWN_FUNCTION);
    EXPECT_EQ(own.al(), 0xFF);
    EXPECT_EQ(own.bx, OWN_SIGNATURE);
    expect_every_service_answers(pm);
    pm.unhook_interrupt(0x2F, hook);
    return 0;
  }),
            0);
  EXPECT_GE(own_calls, 5);  // it saw the calls it passed on

  // Gone with the program: its function is nobody's, the rest still answers.
  const int seen = own_calls;
  EXPECT_EQ(multiplex(m, OWN_FUNCTION).ax, OWN_FUNCTION);
  expect_every_service_answers(m);
  EXPECT_EQ(own_calls, seen);
}

TEST(InterruptChain, UnhookingOutOfOrderKeepsTheRestOfTheChain) {
  TestMachine tm(full_machine());
  pc::Machine& m = tm.machine();
  std::vector<char> seen;
  auto tracer = [&seen](char name) {
    return [&seen, name](pc::Regs&, const pc::InterruptChain&) {
      seen.push_back(name);
      return pc::HookResult::pass_on;
    };
  };
  pc::FarPtr a = m.hook_interrupt(0x2F, tracer('a'));
  pc::FarPtr b = m.hook_interrupt(0x2F, tracer('b'));
  pc::FarPtr c = m.hook_interrupt(0x2F, tracer('c'));

  m.unhook_interrupt(0x2F, b);  // from the middle
  EXPECT_EQ(multiplex(m, 0x4300).al(), 0x80);
  EXPECT_EQ(seen, (std::vector<char>{'c', 'a'}));

  seen.clear();
  m.unhook_interrupt(0x2F, c);  // from the top
  EXPECT_EQ(multiplex(m, 0x1500).bx, 2);
  EXPECT_EQ(seen, (std::vector<char>{'a'}));

  seen.clear();
  m.unhook_interrupt(0x2F, a);
  m.unhook_interrupt(0x2F, a);  // twice: nothing happens
  EXPECT_EQ(multiplex(m, 0x4300).al(), 0x80);
  EXPECT_TRUE(seen.empty());
}

TEST(InterruptChain, AHookUnderAVectorSetByHandOnlyPassesCallsOn) {
  TestMachine tm(full_machine());
  pc::Machine& m = tm.machine();
  int hook_calls = 0;
  pc::FarPtr hook = m.hook_interrupt(0x2F, [&](pc::Regs& r, const pc::InterruptChain&) {
    ++hook_calls;
    r.bx = 0x1111;
    return pc::HookResult::handled;
  });
  // A program points the vector at its own routine by hand and chains to the
  // hook the old way, through the address it read from the table.
  pc::FarPtr below = m.vector(0x2F);
  pc::FarPtr by_hand = m.add_routine([&m, below](pc::Regs& r) { m.call_routine(below, r); });
  m.set_vector(0x2F, by_hand);

  m.unhook_interrupt(0x2F, hook);
  EXPECT_EQ(m.vector(0x2F), by_hand);
  EXPECT_EQ(multiplex(m, 0x4300).al(), 0x80);
  EXPECT_EQ(hook_calls, 0);
}

TEST(InterruptChain, AHookThatNeedsTheAnswerFromBelowCallsNext) {
  TestMachine tm(full_machine());
  pc::Machine& m = tm.machine();
  m.hook_interrupt(0x2F, [](pc::Regs& r, const pc::InterruptChain& next) {
    if (r.ax != 0x1500) return pc::HookResult::pass_on;
    next(r);
    r.bx = static_cast<uint16_t>(r.bx + 1);  // one more drive of its own
    return pc::HookResult::handled;
  });
  EXPECT_EQ(multiplex(m, 0x1500).bx, 3);
  EXPECT_EQ(multiplex(m, 0x4300).al(), 0x80);
}

}  // namespace
