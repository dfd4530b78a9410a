/*
 * Drives the text-mode services of interrupt 10h and checks the result on the screen cells, in the
 * BIOS data area at segment 40h and in the returned registers. The cell services work at the
 * cursor, so the tests place it before they write or read. The last two tests go through the Dos
 * and Bios objects instead: one follows console output from the host to the screen, the other
 * counts the interrupts that the Bios methods raise.
 */
#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::TestMachine;

// Returns the registers as the service left them. What a caller leaves out is 0, and a small bx
// such as 0x1E means page 0 in BH with attribute 0x1E in BL.
pc::Regs video(pc::Machine& m, uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0,
               uint16_t dx = 0) {
  pc::Regs r;
  r.set_ah(ah);
  r.set_al(al);
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.interrupt(0x10, r);
  return r;
}

// The service takes the row in DH and the column in DL, so y goes into the high byte: (79, 24) is
// passed as 0x184F.
void set_cursor(pc::Machine& m, int x, int y) {
  video(m, 0x02, 0, 0, 0, pc::Regs::word(static_cast<uint8_t>(y), static_cast<uint8_t>(x)));
}

TEST(Video, ModeSetsTheDataAreaAndClearsTheScreen) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  pc::Memory& mem = m.memory();
  set_cursor(m, 5, 5);
  video(m, 0x09, 'X', 0x1E, 3);
  video(m, 0x00, 0x83);  // bit 7: keep the contents
  EXPECT_EQ(tm.cell(5, 5).character, 'X');
  video(m, 0x00, 0x03);
  EXPECT_EQ(tm.cell(5, 5).character, ' ');
  EXPECT_EQ(tm.cell(5, 5).attribute, 0x07);
  EXPECT_EQ(mem.peek8({0x40, 0x49}), 3);
  EXPECT_EQ(mem.peek16({0x40, 0x4A}), 80);
  // This byte holds the number of the last row, not the row count: 24 for 25 rows.
  EXPECT_EQ(mem.peek8({0x40, 0x84}), 24);
  // A cell in video memory has its character in the low byte and its attribute in the high byte: a
  // space, 0x20, in 0x07.
  EXPECT_EQ(mem.peek16({0xB800, 0}), 0x0720);
  pc::Regs r = video(m, 0x0F);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);
  // A mode the adapter does not have changes nothing.
  video(m, 0x00, 0x13);
  EXPECT_EQ(mem.peek8({0x40, 0x49}), 3);
}

TEST(Video, CursorIsKeptInTheDataArea) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  set_cursor(m, 79, 24);
  pc::Regs r = video(m, 0x03);
  EXPECT_EQ(r.dl(), 79);
  EXPECT_EQ(r.dh(), 24);
  EXPECT_EQ(m.memory().peek16({0x40, 0x50}), 0x184F);
}

TEST(Video, WriteWithCountRunsIntoTheNextRowAndStopsAtTheScreenEnd) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  set_cursor(m, 78, 0);
  // Four cells from column 78: two fit in row 0, the other two open row 1.
  video(m, 0x09, 'A', 0x4E, 4);
  EXPECT_EQ(tm.row_text(0).substr(78), "AA");
  EXPECT_EQ(tm.row_text(1).substr(0, 3), "AA ");
  // Attributes come as two hex digits per cell, so six digits cover the two written cells and an
  // untouched one.
  EXPECT_EQ(tm.row_attributes(1).substr(0, 6), "4E4E07");
  EXPECT_EQ(tm.cursor().x, 78);  // the cursor stays
  // 0Ah keeps the attributes.
  set_cursor(m, 0, 1);
  video(m, 0x0A, 'b', 0x11, 3);
  EXPECT_EQ(tm.row_text(1).substr(0, 3), "bbb");
  EXPECT_EQ(tm.row_attributes(1).substr(0, 6), "4E4E07");
  // Past the last cell nothing is written, and nothing breaks.
  set_cursor(m, 79, 24);
  video(m, 0x09, 'Z', 0x70, 50);
  EXPECT_EQ(tm.cell(79, 24).character, 'Z');
  // A write that wrapped round to the top of the screen would show here.
  EXPECT_EQ(tm.cell(0, 0).character, ' ');
  // Read back at the cursor.
  pc::Regs r = video(m, 0x08);
  EXPECT_EQ(r.al(), 'Z');
  EXPECT_EQ(r.ah(), 0x70);
}

TEST(Video, TeletypeWrapsAndScrollsAtTheScreenEdge) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  set_cursor(m, 0, 0);
  video(m, 0x09, 'T', 0x1F, 1);  // the top row, to see it scrolled away
  set_cursor(m, 0, 1);
  video(m, 0x09, 'S', 0x2F, 1);
  set_cursor(m, 78, 24);
  video(m, 0x09, ' ', 0x3C, 2);  // the attribute the new row takes
  // No attribute is passed here; the cell keeps the 0x3C written above, which the check on row 23
  // relies on.
  video(m, 0x0E, 'x');
  video(m, 0x0E, 'y');  // column 79: the cursor wraps, the screen scrolls
  EXPECT_EQ(tm.cursor().x, 0);
  EXPECT_EQ(tm.cursor().y, 24);
  EXPECT_EQ(tm.cell(0, 0).character, 'S');
  EXPECT_EQ(tm.row_text(23).substr(78), "xy");
  // Two digits per cell put column 78 at 156.
  EXPECT_EQ(tm.row_attributes(23).substr(156), "3C3C");
  EXPECT_EQ(tm.row_text(24), std::string(80, ' '));
  // Line feed on the last row scrolls; carriage return and backspace move.
  video(m, 0x0E, 'a');
  video(m, 0x0E, '\r');
  EXPECT_EQ(tm.cursor().x, 0);
  video(m, 0x0E, '\b');
  // Backspace in column 0 stays there and does not climb to the row above.
  EXPECT_EQ(tm.cursor().x, 0);
  video(m, 0x0E, '\n');
  EXPECT_EQ(tm.cursor().y, 24);
  EXPECT_EQ(tm.cell(0, 23).character, 'a');
  // The bell sounds instead of being written.
  video(m, 0x0E, 7);
  // The cursor is at this cell after the line feed, so a bell written as a character would land
  // here.
  EXPECT_EQ(tm.cell(0, 24).character, ' ');
  ASSERT_EQ(tm.tones().size(), 1u);
}

TEST(Video, ScrollWindowUpAndDownWithFillAttribute) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  for (int y = 0; y < 5; ++y) {
    set_cursor(m, 0, y);
    video(m, 0x09, static_cast<uint8_t>('0' + y), 0x07, 10);
  }
  // Rows 1..3, columns 2..5, up by one, new line in 0x4E.
  video(m, 0x06, 1, 0x4E00, pc::Regs::word(1, 2), pc::Regs::word(3, 5));
  EXPECT_EQ(tm.row_text(0).substr(0, 10), "0000000000");
  // Only columns 2 to 5 take over the row below; the 1s on both sides stay.
  EXPECT_EQ(tm.row_text(1).substr(0, 10), "1122221111");
  EXPECT_EQ(tm.row_text(2).substr(0, 10), "2233332222");
  EXPECT_EQ(tm.row_text(3).substr(0, 10), "33    3333");
  EXPECT_EQ(tm.row_attributes(3).substr(0, 14), "07074E4E4E4E07");
  // Down by two.
  video(m, 0x07, 2, 0x1700, pc::Regs::word(0, 0), pc::Regs::word(4, 9));
  EXPECT_EQ(tm.row_text(0).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(tm.row_attributes(0).substr(0, 2), "17");
  EXPECT_EQ(tm.row_text(2).substr(0, 10), "0000000000");
  // Row 2 as the first scroll left it, now two rows lower.
  EXPECT_EQ(tm.row_text(4).substr(0, 10), "2233332222");
  // 0 lines clears; a window reaching past the screen is cut at its edge.
  video(m, 0x06, 0, 0x7000, pc::Regs::word(20, 70), pc::Regs::word(200, 200));
  // Digit 140 is column 70, so these are the ten columns that remain of the cut window. Row 19
  // lies just above it and must keep 07.
  EXPECT_EQ(tm.row_attributes(24).substr(140), "70707070707070707070");
  EXPECT_EQ(tm.row_attributes(19).substr(140), "07070707070707070707");
}

TEST(Video, WriteStringWithAndWithoutAttributes) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  const pc::FarPtr text{0x2000, 0};
  m.memory().write_string(text, "Hi\r\nA");
  pc::Regs r;
  r.set_ah(0x13);
  r.set_al(1);  // move the cursor
  r.set_bl(0x1E);
  // The length counts the control characters too. "Hi" lands at column 10 of row 3, CR and LF lead
  // to column 0 of row 4, and 'A' leaves the cursor in column 1.
  r.cx = 5;
  r.dx = pc::Regs::word(3, 10);
  r.es = text.segment;
  r.bp = text.offset;
  m.interrupt(0x10, r);
  EXPECT_EQ(tm.row_text(3).substr(10, 2), "Hi");
  EXPECT_EQ(tm.cell(0, 4).character, 'A');
  EXPECT_EQ(tm.cell(0, 4).attribute, 0x1E);
  EXPECT_EQ(tm.cursor().x, 1);
  EXPECT_EQ(tm.cursor().y, 4);
}

TEST(Video, ConsoleOutputReachesTheHostUntilTheScreenIsTaken) {
  TestMachine tm;
  tm.run([](pc::Process& p) {
    pc::Dos& dos = p.machine().dos();
    std::string a = "before\r\n";
    dos.write(1, std::span(reinterpret_cast<const uint8_t*>(a.data()), a.size()));
    pc::Bios& bios = p.machine().bios();
    bios.set_cursor(0, 10);  // moving the cursor does not take the screen
    std::string b = "still host\r\n";
    dos.write(1, std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    bios.write_cell('*', 0x4F);  // writing a cell does
    std::string c = "on\tscreen";
    dos.write(1, std::span(reinterpret_cast<const uint8_t*>(c.data()), c.size()));
    return 0;
  });
  EXPECT_EQ(tm.out(), "before\r\nstill host\r\n");
  // The text starts in column 0 because neither the host output nor write_cell moved the cursor,
  // so it also covers the '*'. The tab fills up to column 8, six blanks after "on".
  EXPECT_EQ(tm.row_text(10).substr(0, 16), "on      screen  ");
  EXPECT_TRUE(tm.bios().screen_taken());
}

TEST(Video, TypedFacadeGoesThroughTheInterrupt) {
  TestMachine tm;
  pc::Bios& bios = tm.bios();
  int calls = 0;
  tm.machine().hook_interrupt(0x10, [&](pc::Regs&, const pc::InterruptChain&) {
    ++calls;
    // Passing the call on keeps the real service working, which the screen checks below need.
    return pc::HookResult::pass_on;
  });
  bios.set_cursor(3, 4);
  bios.write_cell('Q', 0x2E, 2);
  EXPECT_EQ(bios.read_cell().character, 'Q');
  EXPECT_EQ(bios.cursor().x, 3);
  bios.write_text("ok");
  EXPECT_EQ(tm.row_text(4).substr(3, 2), "ok");
  EXPECT_EQ(bios.video_mode(), 3);
  // The total depends on how many interrupts each method raises, so a method that starts to use
  // more or fewer of them changes it.
  EXPECT_EQ(calls, 7);
}

}  // namespace
