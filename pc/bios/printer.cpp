#include "pc/bios/printer.h"

#include <array>
#include <charconv>

#include "pc/bios/bios.h"
#include "pc/host/host_process.h"
#include "pc/host/hostio.h"
#include "pc/machine/char_device.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace pc {
namespace {

constexpr size_t FILE_BUFFER = 4096;
// One hour of machine time.
constexpr uint64_t ABSENT_PRINTER_LIMIT_MS = 3'600'000;

struct StateName {
  std::string_view name;
  PrinterState state;
};
constexpr std::array STATE_NAMES = {
    StateName{"busy", PrinterState::busy}, StateName{"offline", PrinterState::off_line},
    StateName{"paperout", PrinterState::paper_out}, StateName{"error", PrinterState::io_error}};

// The whole text must be a decimal number that fits 64 bits; an empty text, a sign or trailing
// characters give false.
bool parse_number(std::string_view text, uint64_t& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A host file or device, written as the bytes come.
class FileOutput : public PrinterOutput {
 public:
  FileOutput(std::string path, std::shared_ptr<HostFiles> files)
      : path_(std::move(path)), files_(std::move(files)) {}

  bool write(std::string_view bytes, std::string& error) override {
    if (!open(error)) return false;
    buffer_.append(bytes);
    // A file that cannot be opened is reported at the first byte, but a failing write only with
    // the byte that fills the buffer, or in finish.
    return buffer_.size() < FILE_BUFFER || flush(error);
  }
  bool finish(std::string& error) override {
    // Nothing was printed, so a file is neither created nor emptied. A failed open ends here too,
    // and its error, already given by write, is not repeated.
    if (!file_ && buffer_.empty()) return true;
    if (!open(error) || !flush(error)) return false;
    HostError closed = file_->close();
    file_.reset();
    if (closed != HOST_OK) {
      error = path_ + ": " + host_error_text(closed);
      return false;
    }
    return true;
  }

 private:
  bool open(std::string& error) {
    if (file_) return true;
    // A device is written as it is; a file starts empty.
    HostStatus st = files_->status(path_);
    // A path that does not exist counts as a file, so it is created.
    bool device = st.exists() && !st.is_regular();
    HostOpenMode mode;
    mode.access = HostAccess::write;
    mode.create = !device;
    mode.truncate = !device;
    if (HostError e = files_->open(path_, mode, file_); e != HOST_OK) {
      error = path_ + ": " + host_error_text(e);
      return false;
    }
    return true;
  }
  // Needs an open file, so callers go through open first. A short write is a failure; the part
  // that got out is removed from the buffer, so a further flush would not write it twice.
  bool flush(std::string& error) {
    HostCount put = file_->write(buffer_.data(), buffer_.size());
    if (put.count < buffer_.size()) {
      error = path_ + ": " +
              (put.error != HOST_OK ? host_error_text(put.error) : std::string("nothing written"));
      buffer_.erase(0, put.count);
      return false;
    }
    buffer_.clear();
    return true;
  }

  std::string path_;
  std::shared_ptr<HostFiles> files_;
  std::unique_ptr<HostFile> file_;
  std::string buffer_;
};

// A host print command: the job is spooled and handed to it on its standard
// input when the machine ends.
class CommandOutput : public PrinterOutput {
 public:
  explicit CommandOutput(std::vector<std::string> argv) : argv_(std::move(argv)) {}
  // Cannot fail: trouble with the command shows only in finish.
  bool write(std::string_view bytes, std::string&) override {
    job_.append(bytes);
    return true;
  }
  bool finish(std::string& error) override {
    // Without any output the command is not started at all.
    if (job_.empty()) return true;
    std::string said;
    HostRun run = run_host_program(argv_, "", job_, [&said](std::string_view out) {
      // Keeps the beginning of what the command says for the error message. The test comes before
      // the append, so the last piece kept may pass 1000 bytes.
      if (said.size() < 1000) said.append(out);
    });
    // Dropped whether or not the command succeeds, so the job is not handed over twice.
    job_.clear();
    if (!run.started) {
      error = "cannot start " + argv_.front();
      return false;
    }
    if (run.exit_code != 0) {
      error = argv_.front() + " ended with status " + std::to_string(run.exit_code) +
              (said.empty() ? "" : ": " + said);
      return false;
    }
    return true;
  }

 private:
  std::vector<std::string> argv_;
  std::string job_;
};

// Open files may keep the device after the BIOS has gone; then it swallows.
class PrinterDevice : public CharDevice {
 public:
  explicit PrinterDevice(std::weak_ptr<Printer> printer) : printer_(std::move(printer)) {}
  size_t read(uint8_t*, size_t) override { return 0; }
  size_t write(const uint8_t* buffer, size_t size) override {
    std::shared_ptr<Printer> printer = printer_.lock();
    if (!printer) return size;
    for (size_t i = 0; i < size; ++i) {
      uint8_t status = printer->send(buffer[i]);
      // Returns the bytes taken before the refused one: if the third of five fails, the result is
      // 2. A busy printer does not end the loop, since send waits for it.
      if (status & (printer_status::TIMEOUT | printer_status::IO_ERROR)) return i;
    }
    return size;
  }
  uint16_t info() const override { return 0x80A0; }

 private:
  std::weak_ptr<Printer> printer_;
};

}  // namespace

uint8_t status_of(PrinterState state) {
  using namespace printer_status;
  switch (state) {
    case PrinterState::ready:
      return NOT_BUSY | SELECTED;
    case PrinterState::busy:
      return SELECTED;
    case PrinterState::off_line:
      return NOT_BUSY;
    // A missing printer looks to the program like one out of paper.
    case PrinterState::paper_out:
    case PrinterState::absent:
      return PAPER_OUT | SELECTED;
    case PrinterState::io_error:
      return NOT_BUSY | SELECTED | IO_ERROR;
  }
  return 0;
}

// Reads items such as "offline@100x3": off line for three polls once 100 bytes are printed;
// without the x part it is one poll. Events stay in the order of the text, and poll_state looks
// only at the next one, so an event placed behind one with a higher byte number waits for it. On
// failure, events keeps the items before the bad one.
bool parse_printer_status_script(std::string_view text, std::vector<PrinterEvent>& events,
                                 std::string& error) {
  events.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = text.substr(pos, comma - pos);
    pos = comma + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // Empty items are passed over, so a comma at the end does no harm.
    if (item.empty()) continue;
    size_t at = item.find('@');
    if (at == std::string_view::npos) {
      error = "'" + std::string(item) + "' is not STATE@BYTE[xREADS]";
      return false;
    }
    PrinterEvent event;
    std::string_view name = item.substr(0, at);
    bool known = false;
    for (const auto& s : STATE_NAMES) {
      if (s.name == name) {
        event.state = s.state;
        known = true;
      }
    }
    if (!known) {
      error = "unknown printer state '" + std::string(name) + "' (busy, offline, paperout, error)";
      return false;
    }
    std::string_view rest = item.substr(at + 1);
    size_t x = rest.find('x');
    uint64_t polls = 1;
    // Without an 'x', substr gets npos as its length and the whole rest is the byte number. Zero
    // polls are refused, as is a count too large for the 32-bit field.
    if (!parse_number(rest.substr(0, x), event.at_byte) ||
        (x != std::string_view::npos &&
         (!parse_number(rest.substr(x + 1), polls) || polls == 0 || polls > 0xFFFFFFFFu))) {
      error = "'" + std::string(item) + "': byte and reads are numbers";
      return false;
    }
    event.polls = static_cast<uint32_t>(polls);
    events.push_back(event);
  }
  return true;
}

std::unique_ptr<PrinterOutput> make_printer_output(std::string_view setting,
                                                   std::shared_ptr<HostFiles> files) {
  // A null output stands for a printer that is not attached; poll_state then answers absent.
  if (setting.empty()) return nullptr;
  if (setting.front() == '|') {
    // The words as a program gets its command tail: blanks and quotes, no shell.
    std::vector<std::string> argv = split_command_tail(setting.substr(1));
    // CommandOutput names the first word in its messages, so it must get at least one.
    if (argv.empty()) return nullptr;
    return std::make_unique<CommandOutput>(std::move(argv));
  }
  return std::make_unique<FileOutput>(std::string(setting),
                                      files ? std::move(files) : posix_files());
}

Printer::Printer(Machine& machine, Bios& bios, std::unique_ptr<PrinterOutput> output,
                 std::vector<PrinterEvent> events)
    : machine_(machine), bios_(bios), output_(std::move(output)), events_(std::move(events)) {}

Printer::~Printer() = default;

// Each call uses up one poll of a running event, whether status or send asked. With "busy@10x2"
// the first two polls after ten bytes answer busy and the third answers ready, unless a write has
// failed. The next event cannot begin until the polls of the current one are spent.
PrinterState Printer::poll_state() {
  if (!output_) return PrinterState::absent;
  if (override_polls_ == 0 && next_event_ < events_.size() &&
      printed_.size() >= events_[next_event_].at_byte) {
    override_ = events_[next_event_].state;
    override_polls_ = events_[next_event_].polls;
    ++next_event_;
  }
  if (override_polls_ > 0) {
    --override_polls_;
    return override_;
  }
  return failed_ ? PrinterState::io_error : PrinterState::ready;
}

void Printer::waited_not_ready() {
  if (!output_) {
    uint64_t now = machine_.clock().now_ms();
    // The hour runs from the first poll that found no printer, not from the latest, so a program
    // that keeps asking is stopped in the end.
    if (!waiting_for_absent_) {
      waiting_for_absent_ = true;
      waiting_since_ms_ = now;
    } else if (now - waiting_since_ms_ > ABSENT_PRINTER_LIMIT_MS) {
      throw MachineStop{KEYS_USED_UP_EXIT_CODE,
                        "no printer is attached to LPT1 (QIVO_LPT1) and the program waits for one"};
    }
  }
  bios_.printer_waited();
}

uint8_t Printer::status() {
  PrinterState state = poll_state();
  // The answer is the state polled before the wait, even if the printer would be ready after it.
  if (state != PrinterState::ready) waited_not_ready();
  return status_of(state);
}

// Leaves printed_ and the events alone, so the byte positions of a status script count on when the
// program initialises the printer again.
uint8_t Printer::initialise() {
  return status();
}

uint8_t Printer::send(uint8_t byte) {
  // Goes round only while the printer is busy. A scripted busy state ends by itself, as every
  // round uses up one of its polls.
  for (;;) {
    PrinterState state = poll_state();
    if (state == PrinterState::ready) break;
    waited_not_ready();
    // The BIOS waits while the printer is busy; anything else is a time-out
    // and the byte is not taken.
    if (state != PrinterState::busy)
      return static_cast<uint8_t>(status_of(state) | printer_status::TIMEOUT);
  }
  // Recorded before the output gets it, so the byte counts for the events even if the write fails.
  printed_.push_back(static_cast<char>(byte));
  std::string error;
  if (!failed_ && !output_->write(std::string_view(printed_).substr(printed_.size() - 1), error)) {
    // From here on poll_state answers with an I/O error instead of ready, so no more bytes reach
    // the output and the message appears once.
    failed_ = true;
    machine_.host().write_err("qivo: QIVO_LPT1: " + error + "\n");
    return static_cast<uint8_t>(status_of(PrinterState::io_error) | printer_status::TIMEOUT);
  }
  return status_of(PrinterState::ready);
}

// DX selects the printer and AH the function; the status goes back in AH. Unknown functions change
// nothing.
void Printer::service(Regs& r) {
  if (r.dx != 0) {
    // Only LPT1 is there.
    r.set_ah(static_cast<uint8_t>(status_of(PrinterState::absent) | printer_status::TIMEOUT));
    return;
  }
  switch (r.ah()) {
    case 0x00:
      r.set_ah(send(r.al()));
      return;
    case 0x01:
      r.set_ah(initialise());
      return;
    case 0x02:
      r.set_ah(status());
      return;
    default:
      return;
  }
}

void Printer::finish() {
  if (finished_ || !output_) return;
  // Set before the output is finished, so a second call neither closes nor reports again, even
  // after a failure.
  finished_ = true;
  std::string error;
  if (!output_->finish(error)) machine_.host().write_err("qivo: QIVO_LPT1: " + error + "\n");
}

std::shared_ptr<CharDevice> printer_device(std::weak_ptr<Printer> printer) {
  return std::make_shared<PrinterDevice>(std::move(printer));
}

}  // namespace pc
