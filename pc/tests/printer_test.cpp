/*
 * Drives the emulated BIOS printer routine by far calls to its ROM address and checks the status
 * in AH, the bytes taken and what arrives on the host. QIVO_LPT1 gives the destination, a file
 * path or a command after a bar, and QIVO_LPT1_STATUS plays printer states at chosen byte counts.
 * The tests set these variables before their first printer call. printed() shows the bytes the
 * printer has taken; finish() comes before the host output is read in full.
 */
#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/bios/printer.h"
#include "pc/bios/timer.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

constexpr pc::FarPtr PRINTER_ROM{0xF000, 0xEFD2};

// The BIOS printer routine as QIVOPCL calls it: at its ROM address.
uint8_t printer_call(pc::Machine& m, uint8_t function, uint8_t byte = 0) {
  // Function 0 sends the byte in AL, 1 initialises and 2 reads the status; DX = 0 selects the
  // first printer port.
  pc::Regs r;
  r.set_ah(function);
  r.set_al(byte);
  r.dx = 0;
  m.call_routine(PRINTER_ROM, r);
  return r.ah();
}

TEST(PrinterStatusScript, ParsesAndRejects) {
  std::vector<pc::PrinterEvent> events;
  std::string error;
  ASSERT_TRUE(pc::parse_printer_status_script("busy@100x3, offline@2000,paperout@0x2,error@7",
                                              events, error));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].at_byte, 100u);
  EXPECT_EQ(events[0].polls, 3u);
  EXPECT_EQ(events[1].state, pc::PrinterState::off_line);
  // An event without a count lasts for one poll.
  EXPECT_EQ(events[1].polls, 1u);
  EXPECT_EQ(events[2].state, pc::PrinterState::paper_out);
  EXPECT_EQ(events[3].state, pc::PrinterState::io_error);
  // In order: an unknown state, no position, a position that is no number, a count of zero and an
  // x without a count.
  for (const char* bad : {"sleepy@1", "busy", "busy@x", "busy@1x0", "busy@1x"}) {
    EXPECT_FALSE(pc::parse_printer_status_script(bad, events, error)) << bad;
  }
}

TEST(Printer, StatusScriptAtChosenBytes) {
  TestMachine tm;
  tm.set_variable("QIVO_LPT1", tm.host_dir('C') + "/LPT1.OUT");
  tm.set_variable("QIVO_LPT1_STATUS", "busy@1x2,offline@2x1,paperout@2x1,error@3x1");
  pc::Machine& m = tm.machine();
  // 0x90 is not busy (0x80) plus selected (0x10). The busy event waits for byte 1, so it does not
  // show yet.
  EXPECT_EQ(printer_call(m, 1), 0x90);       // initialise: ready
  EXPECT_EQ(printer_call(m, 0, 'A'), 0x90);  // byte 1 taken
  EXPECT_EQ(printer_call(m, 2), 0x10);       // busy for two reads
  EXPECT_EQ(printer_call(m, 2), 0x10);
  EXPECT_EQ(printer_call(m, 2), 0x90);
  EXPECT_EQ(printer_call(m, 0, 'B'), 0x90);  // byte 2 taken
  // A send uses up a poll as a status read does. This refused one spends the single offline poll,
  // so the next read finds the paperout event, also set at byte 2.
  EXPECT_EQ(printer_call(m, 0, 'C'), 0x81);  // off line: time-out, not taken
  EXPECT_EQ(printer_call(m, 2), 0x30);       // then out of paper
  EXPECT_EQ(printer_call(m, 0, 'C'), 0x90);  // byte 3
  EXPECT_EQ(printer_call(m, 2), 0x98);       // I/O error
  EXPECT_EQ(printer_call(m, 2), 0x90);
  EXPECT_EQ(tm.bios().printer().printed(), "ABC");
}

TEST(Printer, ABusyPrinterMakesTheBiosWaitAndThenTakesTheByte) {
  TestMachine tm;
  tm.set_variable("QIVO_LPT1", tm.host_dir('C') + "/LPT1.OUT");
  // The x separates position and count and is no hexadecimal prefix: busy from byte 0 on, for five
  // polls.
  tm.set_variable("QIVO_LPT1_STATUS", "busy@0x5");
  pc::Machine& m = tm.machine();
  uint32_t before = tm.bios().timer().ticks();
  EXPECT_EQ(printer_call(m, 0, 'x'), 0x90);
  EXPECT_EQ(tm.bios().printer().printed(), "x");
  EXPECT_GE(tm.bios().timer().ticks() - before, 5u);  // waiting took machine time
}

TEST(Printer, OutputGoesToTheFileAndDosPrnUsesThePort) {
  TestMachine tm;
  tm.set_variable("QIVO_LPT1", tm.host_dir('C') + "/LPT1.OUT");
  int code = tm.run([](pc::Process& p) {
    pc::Machine& m = p.machine();
    // The literal is split because E is a hexadecimal digit and would otherwise become part of the
    // \x1B escape.
    for (char c : std::string("\x1B"
                              "E"))
      printer_call(m, 0, static_cast<uint8_t>(c));
    pc::Dos& dos = m.dos();
    auto h = dos.open("PRN", pc::OpenMode::write);
    if (h.error) return 1;
    std::string text = "page\r\n\f";
    auto w =
        dos.write(h.value, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    dos.close(h.value);
    return w.error || w.value != text.size() ? 2 : 0;
  });
  EXPECT_EQ(code, 0);
  // Bytes from the BIOS routine and from the DOS device PRN meet in one stream, in the order they
  // were sent.
  EXPECT_EQ(tm.bios().printer().printed(),
            "\x1B"
            "Epage\r\n\f");
  tm.bios().printer().finish();
  EXPECT_EQ(tm.read_file("LPT1.OUT"),
            "\x1B"
            "Epage\r\n\f");
}

TEST(Printer, APrintCommandGetsTheJobWhenTheMachineEnds) {
  Options o;
  TestMachine tm(o);
  std::string out = tm.host_dir('C') + "/SPOOL.OUT";
  // The path is quoted because the text after the bar is a command line and a space would split
  // it.
  tm.set_variable("QIVO_LPT1", "|tee \"" + out + "\"");
  for (char c : std::string("job")) printer_call(tm.machine(), 0, static_cast<uint8_t>(c));
  EXPECT_EQ(tm.read_file("SPOOL.OUT"), "");
  tm.bios().printer().finish();
  EXPECT_EQ(tm.read_file("SPOOL.OUT"), "job");
  EXPECT_EQ(tm.err(), "");
}

TEST(Printer, AFailedWriteIsAnIoErrorAndIsReported) {
  TestMachine tm;
  tm.set_variable("QIVO_LPT1", tm.host_dir('C') + "/NO/SUCH/DIR/LPT1.OUT");
  pc::Machine& m = tm.machine();
  // The mask picks the I/O error bit (0x08) and the time-out bit (0x01).
  EXPECT_EQ(printer_call(m, 0, 'x') & 0x09, 0x09);
  EXPECT_NE(tm.err().find("QIVO_LPT1"), std::string::npos);
  EXPECT_EQ(printer_call(m, 2), 0x98);
}

TEST(Printer, WithoutAPrinterNothingIsTakenAndAWaitingProgramStops) {
  TestMachine tm;
  pc::Machine& m = tm.machine();
  EXPECT_EQ(printer_call(m, 2), 0x30);
  // The idle status 0x30 with the time-out bit added.
  EXPECT_EQ(printer_call(m, 0, 'x'), 0x31);
  EXPECT_EQ(m.memory().peek16({0x40, 0x08}), 0x378);
  int code = tm.run([](pc::Process& p) {
    // The status stays 0x30, so this loop can end only by the machine stopping the program, with
    // the same exit code as for a used-up key script.
    while (printer_call(p.machine(), 2) != 0x90) {
    }
    return 0;
  });
  EXPECT_EQ(code, pc::KEYS_USED_UP_EXIT_CODE);
}

}  // namespace
