/*
 * Tests three kinds of memory beyond the conventional: extended memory through interrupt 15h, XMS
 * through the driver entry that interrupt 2Fh reports, and EMS through interrupt 67h. Each is
 * configured by a variable, set before the first service call. The round-trip tests put a pattern
 * into low memory, move it out and bring it back into a different buffer, so a move that does
 * nothing cannot pass. Block-move descriptors and XMS parameters share TABLE, so they are written
 * anew right before each move.
 */
#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/xmem/xmem.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

// The three areas start 64 KiB apart, far more than the 4096 bytes moved at most, so they do not
// overlap.
constexpr pc::FarPtr BUFFER{0x3000, 0};
constexpr pc::FarPtr OTHER{0x4000, 0};
constexpr pc::FarPtr TABLE{0x2000, 0};

// The step of 7 is odd, so the byte values repeat only after 256 places and a shifted copy shows
// up. Seed 3 gives 3, 10, 17 and so on.
void fill_pattern(pc::Memory& m, pc::FarPtr at, int count, int seed) {
  for (int i = 0; i < count; ++i) m.poke8(at + i, static_cast<uint8_t>(i * 7 + seed));
}
std::vector<uint8_t> bytes_at(pc::Memory& m, pc::FarPtr at, int count) {
  std::vector<uint8_t> out(static_cast<size_t>(count));
  m.read(at, out);
  return out;
}

TEST(Sizes, KilobytesAndMegabytes) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t kb;
  };
  // A bare number counts kilobytes and M multiplies by 1024, so "16M" gives 16384. A suffix
  // without digits is refused.
  for (const Case& c : {Case{"13000", true, 13000}, Case{"13000K", true, 13000},
                        Case{"16M", true, 16384}, Case{"16m", true, 16384}, Case{"", false, 0},
                        Case{"M", false, 0}, Case{"12x", false, 0}, Case{"-5", false, 0}}) {
    uint32_t kb = 0;
    EXPECT_EQ(pc::parse_size_kb(c.text, kb), c.ok) << c.text;
    // On failure the value of kb is left open; only the result is checked.
    if (c.ok) {
      EXPECT_EQ(kb, c.kb) << c.text;
    }
  }
}

// Interrupt 15h, 87h: a descriptor table with source and destination.
pc::Regs block_move(pc::Machine& m, uint32_t from, uint32_t to, uint16_t words) {
  pc::Memory& mem = m.memory();
  // Room for six descriptors of eight bytes. The source is the third, at 0x10, and the destination
  // the fourth, at 0x18; the others stay zero.
  mem.fill(TABLE, 0, 48);
  auto descriptor = [&](int at, uint32_t base) {
    // The limit is the offset of the last byte, not the length: 500 words give 999. It has 16
    // bits, so at most 32768 words can be described.
    mem.poke16(TABLE + at, static_cast<uint16_t>(words * 2 - 1));
    mem.poke16(TABLE + (at + 2), static_cast<uint16_t>(base));
    // The base is stored in 24 bits, the low word first, so addresses must stay below 16 MiB.
    mem.poke8(TABLE + (at + 4), static_cast<uint8_t>(base >> 16));
    mem.poke8(TABLE + (at + 5), 0x93);
  };
  descriptor(0x10, from);
  descriptor(0x18, to);
  pc::Regs r;
  r.set_ah(0x87);
  r.cx = words;
  r.es = TABLE.segment;
  r.si = TABLE.offset;
  m.interrupt(0x15, r);
  return r;
}

TEST(ExtendedMemory, SizeAndBlockMoveRoundTrip) {
  TestMachine tm;
  tm.set_variable("QIVO_EXTENDED", "4M");
  pc::Machine& m = tm.machine();
  pc::Regs r;
  r.set_ah(0x88);
  m.interrupt(0x15, r);
  EXPECT_FALSE(r.carry);
  // The size is in kilobytes and leaves out the first megabyte.
  EXPECT_EQ(r.ax, 4096);
  const uint32_t high = 0x100000 + 384 * 1024 + 10;
  fill_pattern(m.memory(), BUFFER, 1000, 3);
  std::vector<uint8_t> written = bytes_at(m.memory(), BUFFER, 1000);
  EXPECT_FALSE(block_move(m, BUFFER.linear(), high, 500).carry);
  m.memory().fill(BUFFER, 0, 1000);
  r = block_move(m, high, OTHER.linear(), 500);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(bytes_at(m.memory(), OTHER, 1000), written);
  // Beyond the installed memory the move is refused.
  r = block_move(m, BUFFER.linear(), 0x100000 + 4096 * 1024 - 10, 8);
  // Eight words are 16 bytes, but only ten are left before the end of the 4 MiB.
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ah(), 2);
}

TEST(ExtendedMemory, WithoutIt88hSaysNone) {
  TestMachine tm;
  pc::Regs r;
  r.set_ah(0x88);
  tm.machine().interrupt(0x15, r);
  EXPECT_EQ(r.ax, 0);
  EXPECT_TRUE(block_move(tm.machine(), BUFFER.linear(), 0x200000, 4).carry);
}

TEST(ExtendedMemory, ABackingFileKeepsTheContentsForTheNextRun) {
  TestMachine files;  // only for its directory
  const std::string file = files.host_dir('C') + "/XMEM.RAM";
  const uint32_t high = 0x100000 + 1024 * 1024;
  std::vector<uint8_t> written;
  {
    TestMachine first;
    first.set_variable("QIVO_EXTENDED", "2M");
    first.set_variable("QIVO_EXTENDED_FILE", file);
    fill_pattern(first.machine().memory(), BUFFER, 64, 11);
    written = bytes_at(first.machine().memory(), BUFFER, 64);
    EXPECT_FALSE(block_move(first.machine(), BUFFER.linear(), high, 32).carry);
  }
  // The first machine is gone by now, so the bytes can only come from the file.
  TestMachine second;
  second.set_variable("QIVO_EXTENDED", "2M");
  second.set_variable("QIVO_EXTENDED_FILE", file);
  EXPECT_FALSE(block_move(second.machine(), high, OTHER.linear(), 32).carry);
  EXPECT_EQ(bytes_at(second.machine().memory(), OTHER, 64), written);
}

class XmsTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so handles and allocations do not carry
  // over.
  XmsTest() { tm.set_variable("QIVO_XMS", "16M"); }
  // Asks interrupt 2Fh for the driver's entry in ES:BX, then calls it with the function in AH. A
  // second register set keeps the query's results out of the call. DS:SI always points at TABLE,
  // where move() leaves its parameters.
  pc::Regs xms(uint8_t function, uint16_t dx = 0, uint16_t bx = 0) {
    pc::Regs r;
    r.set_ah(0x43);
    r.set_al(0x10);
    tm.machine().interrupt(0x2F, r);
    pc::FarPtr entry{r.es, r.bx};
    pc::Regs c;
    c.set_ah(function);
    c.dx = dx;
    c.bx = bx;
    c.ds = TABLE.segment;
    c.si = TABLE.offset;
    tm.machine().call_routine(entry, c);
    return c;
  }
  // Lays out the parameter block: length, source handle and offset, destination handle and offset.
  // Handle 0 stands for conventional memory, and its offset field then holds a segment:offset
  // address as made by far().
  pc::Regs move(uint32_t length, uint16_t from_handle, uint32_t from, uint16_t to_handle,
                uint32_t to) {
    pc::Memory& m = tm.machine().memory();
    m.poke32(TABLE, length);
    m.poke16(TABLE + 4, from_handle);
    m.poke32(TABLE + 6, from);
    m.poke16(TABLE + 0x0A, to_handle);
    m.poke32(TABLE + 0x0C, to);
    return xms(0x0B);
  }
  static uint32_t far(pc::FarPtr p) { return p.packed(); }
  TestMachine tm;
};

TEST_F(XmsTest, DriverIsFoundThroughTheMultiplexInterrupt) {
  pc::Regs r;
  r.ax = 0x4300;
  tm.machine().interrupt(0x2F, r);
  EXPECT_EQ(r.al(), 0x80);
  EXPECT_EQ(xms(0x00).ax, 0x0200);
  // Other multiplex functions still reach what was hooked before.
  r.ax = 0x1600;
  tm.machine().interrupt(0x2F, r);
  // AX comes back as it went in, since nothing answers this function.
  EXPECT_EQ(r.ax, 0x1600);
}

TEST_F(XmsTest, SixteenMegabytesAllocateThirteenThousandKilobytesAndMoveRoundTrips) {
  pc::Regs r = xms(0x08);
  EXPECT_EQ(r.ax, 16384);
  EXPECT_EQ(r.bl(), 0);
  r = xms(0x09, 13000);
  ASSERT_EQ(r.ax, 1);
  uint16_t handle = r.dx;
  EXPECT_EQ(xms(0x08).ax, 16384 - 13000);
  EXPECT_EQ(xms(0x0E, handle).dx, 13000);

  pc::Memory& m = tm.machine().memory();
  fill_pattern(m, BUFFER, 4096, 5);
  std::vector<uint8_t> written = bytes_at(m, BUFFER, 4096);
  const uint32_t far_end = 13000u * 1024 - 4096;  // the last 4 KiB of the block
  // The offset plus 4096 is exactly the block's 13312000 bytes, so a move that ends on the last
  // byte must still pass.
  EXPECT_EQ(move(4096, 0, far(BUFFER), handle, far_end).ax, 1);
  EXPECT_EQ(move(4096, handle, far_end, 0, far(OTHER)).ax, 1);
  EXPECT_EQ(bytes_at(m, OTHER, 4096), written);

  EXPECT_EQ(xms(0x0A, handle).ax, 1);
  EXPECT_EQ(xms(0x08).ax, 16384);
}

TEST_F(XmsTest, ErrorsOfAllocateFreeAndMove) {
  struct Case {
    const char* what;
    pc::Regs r;
    uint8_t error;
  };
  uint16_t handle = xms(0x09, 4).dx;
  // The calls run in the order listed while the array is built, against one block of 4096 bytes.
  // Sixteen bytes at 4096 - 8 run eight past the end and count as a length error, while 5000 lies
  // outside the block and is an offset error.
  const Case cases[] = {
      {"too much", xms(0x09, 20000), 0xA0},
      {"free an unknown handle", xms(0x0A, 77), 0xA2},
      {"odd length", move(3, 0, far(BUFFER), handle, 0), 0xA7},
      {"unknown source", move(2, 9, 0, handle, 0), 0xA3},
      {"unknown destination", move(2, 0, far(BUFFER), 9, 0), 0xA5},
      {"past the block", move(16, 0, far(BUFFER), handle, 4096 - 8), 0xA7},
      {"destination offset", move(2, 0, far(BUFFER), handle, 5000), 0xA6},
      {"no high memory area", xms(0x01), 0x90},
      {"a function of XMS 3", xms(0x88), 0x80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.ax, 0) << c.what;
    EXPECT_EQ(c.r.bl(), c.error) << c.what;
  }
  // A locked block is not freed.
  EXPECT_EQ(xms(0x0C, handle).ax, 1);
  EXPECT_EQ(xms(0x0A, handle).bl(), 0xAB);
  EXPECT_EQ(xms(0x0D, handle).ax, 1);
  EXPECT_EQ(xms(0x0A, handle).ax, 1);
}

class EmsTest : public ::testing::Test {
 protected:
  EmsTest() { tm.set_variable("QIVO_EMS", "1M"); }
  // The status comes back in AH, where 0 means success, so callers check it before they use the
  // other registers.
  pc::Regs ems(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.bx = bx;
    r.dx = dx;
    tm.machine().interrupt(0x67, r);
    return r;
  }
  TestMachine tm;
};

TEST_F(EmsTest, TheManagerIsFoundAsADeviceAndByItsVector) {
  int code = tm.run([](pc::Process& p) {
    auto h = p.machine().dos().open("EMMXXXX0", pc::OpenMode::read);
    if (h.error) return 1;
    p.machine().dos().close(h.value);
    return 0;
  });
  EXPECT_EQ(code, 0);
  pc::FarPtr vector = tm.machine().vector(0x67);
  // Programs look for the manager by this name, ten bytes into the segment its vector points to.
  EXPECT_EQ(tm.machine().memory().read_string(pc::FarPtr{vector.segment, 0x0A}, 8), "EMMXXXX0");
  EXPECT_EQ(ems(0x40).ah(), 0);
  pc::Regs r = ems(0x41);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.bx, 0xE000);
  r = ems(0x42);
  // BX is the number of free pages, DX the total: 64 pages of 16 KiB make up the 1M.
  EXPECT_EQ(r.bx, 64);
  EXPECT_EQ(r.dx, 64);
  EXPECT_EQ(ems(0x46).al(), 0x40);
}

TEST(EmsAbsent, NoDeviceWithoutConfiguration) {
  TestMachine tm;
  int code = tm.run([](pc::Process& p) {
    return p.machine().dos().open("EMMXXXX0", pc::OpenMode::read).error ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(EmsTest, AllocateMapThroughTheFrameAndDeallocate) {
  pc::Regs r = ems(0x43, 0, 3);
  ASSERT_EQ(r.ah(), 0);
  uint16_t handle = r.dx;
  EXPECT_EQ(ems(0x42).bx, 61);
  pc::Memory& m = tm.machine().memory();
  // Physical pages are 16 KiB, or 0x400 paragraphs, so page 1 starts at E400 and page 3 at EC00.
  const pc::FarPtr frame{0xE000, 0};
  // Logical page 2 in physical page 0; logical page 0 in physical page 1.
  ASSERT_EQ(ems(0x44, 0, 2, handle).ah(), 0);
  ASSERT_EQ(ems(0x44, 1, 0, handle).ah(), 0);
  fill_pattern(m, frame, 100, 1);
  fill_pattern(m, pc::FarPtr{0xE400, 0}, 100, 2);
  // Named after the logical pages: page2 was written through physical page 0, page0 through
  // physical page 1.
  std::vector<uint8_t> page2 = bytes_at(m, frame, 100);
  std::vector<uint8_t> page0 = bytes_at(m, pc::FarPtr{0xE400, 0}, 100);
  // Map them the other way round: the contents go with the pages.
  ASSERT_EQ(ems(0x44, 0, 0, handle).ah(), 0);
  ASSERT_EQ(ems(0x44, 3, 2, handle).ah(), 0);
  EXPECT_EQ(bytes_at(m, frame, 100), page0);
  EXPECT_EQ(bytes_at(m, pc::FarPtr{0xEC00, 0}, 100), page2);
  EXPECT_EQ(ems(0x4C, 0, 0, handle).bx, 3);
  EXPECT_EQ(ems(0x45, 0, 0, handle).ah(), 0);
  EXPECT_EQ(ems(0x42).bx, 64);
  // Deallocating ends the handle, so mapping with it is now an unknown-handle error.
  EXPECT_EQ(ems(0x44, 0, 0, handle).ah(), 0x83);
}

TEST_F(EmsTest, Errors) {
  struct Case {
    const char* what;
    uint8_t status;
  };
  // Takes 60 of the 64 pages. Then 65 exceeds the total and 5 only the free ones, which are
  // different errors. Pages count from 0, so logical page 60 and physical page 4 are the first out
  // of range.
  uint16_t handle = ems(0x43, 0, 60).dx;
  const Case cases[] = {
      {"more pages than there are", ems(0x43, 0, 65).ah()},
      {"more pages than are free", ems(0x43, 0, 5).ah()},
      {"zero pages", ems(0x43, 0, 0).ah()},
      {"logical page out of range", ems(0x44, 0, 60, handle).ah()},
      {"physical page out of range", ems(0x44, 4, 0, handle).ah()},
      {"unknown handle", ems(0x45, 0, 0, 99).ah()},
      {"undefined function", ems(0x60).ah()},
  };
  // Matched to the cases by position, so both lists must keep the same order and length.
  const uint8_t expected[] = {0x87, 0x88, 0x89, 0x8A, 0x8B, 0x83, 0x84};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].status, expected[i]) << cases[i].what;
  // The allocation loop of the glyph cache: one page less while too few.
  uint16_t want = 10;
  pc::Regs r;
  while (want > 0 && ((r = ems(0x43, 0, want)).ah() == 0x87 || r.ah() == 0x88)) --want;
  // Requests for 10 down to 5 pages fail with 0x88, and the fourth-from-last try, 4, takes what is
  // left.
  EXPECT_EQ(want, 4);
  EXPECT_EQ(r.ah(), 0);
}

}  // namespace
