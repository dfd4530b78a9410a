// The printer port LPT1: the BIOS printer service (interrupt 17h, entered at
// its ROM address F000:EFD2), the status bits the programs watch, and where
// the bytes go (QIVO_LPT1: a host file or device, or "|command args" handed
// the job on its standard input when the machine ends). A status script
// (QIVO_LPT1_STATUS) lets tests make the printer busy, off line, out of
// paper or failing at chosen bytes. DOS's PRN and LPT1 write to the same port.
#pragma once

#include "pc/host/host_files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/regs.h"

namespace pc {

class Machine;
class Bios;
class CharDevice;

namespace printer_status {
constexpr uint8_t TIMEOUT = 0x01;
constexpr uint8_t IO_ERROR = 0x08;
constexpr uint8_t SELECTED = 0x10;
constexpr uint8_t PAPER_OUT = 0x20;
constexpr uint8_t ACKNOWLEDGE = 0x40;
constexpr uint8_t NOT_BUSY = 0x80;
}  // namespace printer_status

enum class PrinterState { ready, busy, off_line, paper_out, io_error, absent };

// The status byte of a state.
uint8_t status_of(PrinterState state);

struct PrinterEvent {
  uint64_t at_byte = 0;  // when this many bytes have been printed
  PrinterState state = PrinterState::busy;
  uint32_t polls = 1;  // status reads it lasts; then the printer is ready
};

// "busy@100x3,offline@2000x10,paperout@5000,error@7000x2": at byte 100 the
// next 3 status reads say busy, and so on.
bool parse_printer_status_script(std::string_view text, std::vector<PrinterEvent>& events,
                                 std::string& error);

// Where printed bytes go.
class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  virtual bool write(std::string_view bytes, std::string& error) = 0;
  // The end of the machine: the last bytes out, a command's exit status.
  virtual bool finish(std::string& error) = 0;
};

// QIVO_LPT1's value: a host file or device, or "|" and a command line
// (words split at blanks, "..." grouping; never run through a shell). A file
// is written through `files` (the host's own when none is given).
std::unique_ptr<PrinterOutput> make_printer_output(std::string_view setting,
                                                   std::shared_ptr<HostFiles> files = nullptr);

class Printer {
 public:
  // `output` nullptr: no printer is attached to the port.
  Printer(Machine& machine, Bios& bios, std::unique_ptr<PrinterOutput> output,
          std::vector<PrinterEvent> events);
  ~Printer();

  // The three operations of the BIOS service on LPT1; each returns the
  // status byte.
  uint8_t initialise();
  uint8_t status();
  uint8_t send(uint8_t byte);

  // Interrupt 17h (DX = port number).
  void service(Regs& r);
  // What the printer has printed so far.
  const std::string& printed() const { return printed_; }
  // The job's end: flushes the output, runs a print command.
  void finish();

 private:
  PrinterState poll_state();
  void waited_not_ready();

  Machine& machine_;
  Bios& bios_;
  std::unique_ptr<PrinterOutput> output_;
  std::vector<PrinterEvent> events_;
  size_t next_event_ = 0;
  PrinterState override_ = PrinterState::ready;
  uint32_t override_polls_ = 0;
  std::string printed_;
  bool failed_ = false;
  bool finished_ = false;
  // A program polling a port with no printer is stopped after an hour of
  // machine time.
  bool waiting_for_absent_ = false;
  uint64_t waiting_since_ms_ = 0;
};

// DOS's PRN device on the port.
std::shared_ptr<CharDevice> printer_device(std::weak_ptr<Printer> printer);

}  // namespace pc
