#include <gtest/gtest.h>

#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

uint8_t cmos(pc::Machine& m, uint8_t index) {
  m.out(0x70, index);
  return m.in(0x71);
}

TEST(Cmos, ClockRegistersFollowTheMachineClock) {
  Options o;
  o.date = "1996-02-29";  // a Thursday
  o.time = "13:45:07";
  TestMachine tm(o);
  pc::Machine& m = tm.machine();
  struct Case {
    uint8_t index, value;
  };
  for (const Case& c :
       {Case{0x00, 0x07}, Case{0x02, 0x45}, Case{0x04, 0x13}, Case{0x06, 0x05}, Case{0x07, 0x29},
        Case{0x08, 0x02}, Case{0x09, 0x96}, Case{0x32, 0x19}, Case{0x0B, 0x02}, Case{0x0D, 0x80}}) {
    EXPECT_EQ(cmos(m, c.index), c.value) << std::hex << int(c.index);
  }
  // Bit 7 of the index masks the NMI and is not part of it.
  EXPECT_EQ(cmos(m, 0x84), 0x13);
}

TEST(Cmos, ConfigurationBytesAndChecksum) {
  Options o;
  o.drives = {{'A', pc::DriveKind::removable}};
  TestMachine tm(o);
  tm.set_variable("QIVO_EXTENDED", "4M");
  tm.set_variable("QIVO_XMS", "8M");
  pc::Machine& m = tm.machine();
  EXPECT_EQ(cmos(m, 0x10), 0x40);  // drive 0: 1.44 MB, drive 1: none
  EXPECT_EQ(cmos(m, 0x12), 0xF0);  // C: is the one hard disk
  EXPECT_EQ(cmos(m, 0x16) << 8 | cmos(m, 0x15), 640);
  EXPECT_EQ(cmos(m, 0x18) << 8 | cmos(m, 0x17), 4096 + 8192);
  EXPECT_EQ(cmos(m, 0x31) << 8 | cmos(m, 0x30), 4096 + 8192);
  unsigned sum = 0;
  for (uint8_t i = 0x10; i < 0x2E; ++i) sum += cmos(m, i);
  EXPECT_EQ(cmos(m, 0x2E) << 8 | cmos(m, 0x2F), sum);
  // RAM bytes keep what is written; the clock is not set.
  m.out(0x70, 0x40);
  m.out(0x71, 0xA5);
  EXPECT_EQ(cmos(m, 0x40), 0xA5);
  m.out(0x70, 0x04);
  m.out(0x71, 0x01);
  EXPECT_EQ(cmos(m, 0x04), 0x12);
}

}  // namespace
