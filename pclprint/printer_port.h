// LPT1 as QIVOPCL drives it: the ROM BIOS printer routine entered at
// F000:EFD2 (bypassing whatever hooks interrupt 17h), the status bits, and
// the patient sending of every byte at the waiting levels /WP 0 to 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pc {
class Machine;
}
namespace qivo {
class Console;
}

namespace qivopcl {

inline constexpr uint8_t STATUS_TIMEOUT = 0x01;
inline constexpr uint8_t STATUS_IO_ERROR = 0x08;
inline constexpr uint8_t STATUS_SELECTED = 0x10;
inline constexpr uint8_t STATUS_PAPER_OUT = 0x20;
inline constexpr uint8_t STATUS_NOT_BUSY = 0x80;

// The lines report_status_changes prints for the bits that differ (GB2312).
std::string report_status_lines(uint8_t now, uint8_t last);

class PrinterPort {
 public:
  // `wait_level` is the run's /WP, which key I lowers to 0; `quit` ends the
  // program (key Q).
  PrinterPort(pc::Machine& machine, qivo::Console& console, int& wait_level,
              std::function<void()> quit);

  uint8_t printer_status();
  // Sends one byte without checks; the status that comes back.
  uint8_t printer_send(uint8_t byte);
  uint8_t printer_initialise();

  // The start of a job: initialise the port and send one NUL.
  void start_job();
  // Waits as for a byte, then sends one NUL.
  void wait_printer_ready();
  // Sends every byte, each after the wait.
  void send_record(std::string_view bytes);

 private:
  uint8_t call_rom(uint8_t function, uint8_t byte);
  // Waits until the printer takes the byte and sends it. A byte the BIOS
  // reports as not taken (time-out or I/O error) is waited for and sent
  // again, so nothing is lost and nothing doubled.
  void wait_and_send(uint8_t byte);
  bool ready_for_byte(uint8_t status) const;
  void look_at_keyboard();
  void say(std::string_view utf8);

  pc::Machine& machine_;
  qivo::Console& console_;
  int& wait_level_;
  std::function<void()> quit_;
  uint8_t last_status_ = 0;
};

}  // namespace qivopcl
