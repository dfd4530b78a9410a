/*
 * Drives the first parallel printer by calls into the ROM, with the status coming back in AH. The
 * patient path loops for each byte: poll the status, tell which bits changed since the last poll,
 * send if the status allows it, otherwise look at the keyboard and idle the machine. The waiting
 * level is held by reference, so a key that lowers it changes how the current byte and those after
 * it are treated. The last status is kept from byte to byte, so a condition that stays the same is
 * not told again.
 */
#include "pclprint/printer_port.h"

#include <string>

#include "common/console.h"
#include "common/textline.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace qivopcl {
namespace {

constexpr pc::FarPtr ROM_PRINTER_ENTRY{0xF000, 0xEFD2};
constexpr uint8_t FN_SEND = 0;
constexpr uint8_t FN_INITIALISE = 1;
constexpr uint8_t FN_STATUS = 2;
constexpr uint16_t LPT1 = 0;

struct StatusBitText {
  uint8_t bit;
  const char* set;
  const char* clear;
};
constexpr StatusBitText STATUS_TEXTS[] = {
    {STATUS_TIMEOUT, "有超时错误", "无超时错误"},
    {STATUS_IO_ERROR, "有I/O错误", "无I/O错误"},
    {STATUS_SELECTED, "联机", "脱机"},
    {STATUS_PAPER_OUT, "无纸", "有纸"},
};

constexpr const char* NOT_READY_TEXT = "打印机没有准备好，现处于等待.... Q--退出 I--强行";

}  // namespace

std::string report_status_lines(uint8_t now, uint8_t last) {
  std::string lines;
  for (const StatusBitText& t : STATUS_TEXTS) {
    // Only bits that differ give a line: from 0x10 to 0x30 the difference is 0x20, so the paper
    // line alone is printed.
    if (((now ^ last) & t.bit) == 0) continue;
    lines += pc::gb((now & t.bit) ? t.set : t.clear);
    lines += "\r\n";
  }
  return lines;
}

PrinterPort::PrinterPort(pc::Machine& machine, qivo::Console& console, int& wait_level,
                         std::function<void()> quit)
    : machine_(machine), console_(console), wait_level_(wait_level), quit_(std::move(quit)) {}

uint8_t PrinterPort::call_rom(uint8_t function, uint8_t byte) {
  pc::Regs r;
  r.ax = pc::Regs::word(function, byte);
  r.dx = LPT1;
  machine_.call_routine(ROM_PRINTER_ENTRY, r);
  return r.ah();
}

uint8_t PrinterPort::printer_status() {
  return call_rom(FN_STATUS, 0);
}

uint8_t PrinterPort::printer_send(uint8_t byte) {
  return call_rom(FN_SEND, byte);
}

uint8_t PrinterPort::printer_initialise() {
  return call_rom(FN_INITIALISE, 0);
}

void PrinterPort::start_job() {
  printer_initialise();
  printer_send(0);
}

void PrinterPort::say(std::string_view utf8) {
  qivo::print_str(machine_.dos(), pc::gb(utf8));
  qivo::print_newline(machine_.dos());
}

bool PrinterPort::ready_for_byte(uint8_t status) const {
  // At level 0 a busy printer does not hold the byte back; the status after sending then decides
  // whether it went.
  return (status & STATUS_NOT_BUSY) != 0 || wait_level_ == 0;
}

void PrinterPort::look_at_keyboard() {
  if (wait_level_ == 0) return;
  const uint16_t key = console_.read_key(1);
  // Flushed so that leftover keys do not answer a later wait.
  console_.flush_keys();
  const uint8_t c = pc::Regs::low(key);
  if (c == 'q' || c == 'Q') quit_();
  if (c == 'i' || c == 'I') wait_level_ = 0;
}

void PrinterPort::wait_and_send(uint8_t byte) {
  bool told = false;
  for (bool waiting = false;; waiting = true) {
    // While waiting, a look at the keyboard before the status as well: a
    // key typed during the wait is then there when step 4 looks.
    if (waiting && wait_level_ != 0) console_.read_key(1);
    const uint8_t status = printer_status();
    if (wait_level_ != 0) {
      const std::string lines = report_status_lines(status, last_status_);
      if (!lines.empty()) qivo::print_str(machine_.dos(), lines);
    }
    last_status_ = status;
    // Being off line blocks only from level 2 up: status 0x80 lets the byte go at level 1 but
    // waits at level 2.
    const bool not_ready = (status & (STATUS_IO_ERROR | STATUS_PAPER_OUT)) != 0 ||
                           (wait_level_ >= 2 && (status & STATUS_SELECTED) == 0);
    if (not_ready) {
      // Level 0 waits silently: no message, no keys.
      if (!told && wait_level_ != 0) say(NOT_READY_TEXT);
      told = true;
    } else if (ready_for_byte(status)) {
      const uint8_t after = printer_send(byte);
      if ((after & (STATUS_TIMEOUT | STATUS_IO_ERROR)) == 0) return;
    }
    look_at_keyboard();
    machine_.idle();
  }
}

void PrinterPort::wait_printer_ready() {
  wait_and_send(0);
}

void PrinterPort::send_record(std::string_view bytes) {
  for (char c : bytes) wait_and_send(static_cast<uint8_t>(c));
}

}  // namespace qivopcl
