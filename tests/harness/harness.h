// A machine of its own for a test: drives on fresh temporary directories, a
// fixed date and time, the virtual clock, a headless display and captured
// standard streams.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/bios/speaker.h"
#include "pc/host/faulty_files.h"
#include "pc/host/host_clocks.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"
#include "pc/machine/program.h"

namespace qivo_test {

// GB2312 bytes read off the screen. They compare as the bytes they are, and a
// failed assertion shows them as UTF-8 beside the bytes, so a wrong Chinese
// row reads as Chinese.
class ScreenText : public std::string {
 public:
  ScreenText() = default;
  ScreenText(std::string bytes) : std::string(std::move(bytes)) {}  // NOLINT: implicit by design
  ScreenText substr(size_type pos, size_type count = npos) const {
    return ScreenText(std::string::substr(pos, count));
  }
};
void PrintTo(const ScreenText& text, std::ostream* out);

struct Options {
  std::string date = "1995-06-15";
  std::string time = "12:00:00";
  // Extra drives besides C: and the program drive Q:, each on its own
  // temporary directory: letter and kind.
  std::vector<std::pair<char, pc::DriveKind>> drives;
  // Drives that map onto a directory of another drive's tree (as SUBST
  // or a network mapping does): letter, the other drive, the host-relative
  // directory on it.
  struct Alias {
    char letter;
    char of;
    std::string dir;
  };
  std::vector<Alias> aliases;
  // QIVO_* settings (QIVO_CLOCK=virtual and QIVO_DISPLAY=none are preset).
  std::map<std::string, std::string> variables;
  std::string input;  // the host's standard input
  // The key script (QIVO_KEYS): "abc{Enter}{F10}{wait 40}{Esc}".
  std::string keys;
  // Screen dumps (QIVO_SCREEN) into a temporary directory: see screen_dumps().
  bool screen_dumps = false;
  // The program drive in two layers, as an installed suite has it: the
  // user's directory (user_dir(), made at the first write) over Q:'s
  // directory, which then holds the shipped files.
  bool user_layer = false;
  // The host's clocks; nullptr = the real ones. With an empty date or time
  // the machine boots with the host's local date or time from these.
  std::shared_ptr<pc::HostClocks> host_clocks;
};

class TestMachine {
 public:
  explicit TestMachine(Options options = {});
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // The host directory behind a drive.
  std::string host_dir(char drive = 'C') const;
  // The user's layer of the program drive (Options::user_layer).
  std::string user_dir() const { return base_ + "/home/.local/share/qivo"; }
  // Files on a drive's host directory; `name` is a host-relative path with
  // '/' separators. Parent directories are made as needed.
  void write_file(const std::string& name, std::string_view bytes, char drive = 'C');
  std::string read_file(const std::string& name, char drive = 'C') const;
  bool exists(const std::string& name, char drive = 'C') const;
  void make_dir(const std::string& name, char drive = 'C');

  // Adds programs (a register function of a program directory) and puts
  // their program files on the program drive.
  void add_programs(const std::function<void(pc::ProgramRegistry&)>& registration);
  void add_program(pc::ProgramInfo info);
  // A program made of a function, with its program file on Q:.
  void add_program(const std::string& file_name, std::function<int(pc::Process&)> body);

  // A QIVO_* setting for the machine, before it boots (for settings that
  // name files on the test's drives).
  void set_variable(const std::string& name, const std::string& value);

  // The machine, booted on first use.
  pc::Machine& machine();
  // Ends the machine (as a power cut or a kill ends it) and boots a new one
  // on the same drives at the next use: the key script starts again, no
  // resident program or open file is left, the output is cleared.
  void reboot();

  // The host file system under the machine's drives, which fails on request:
  // `tm.host_faults().disk_full_after(100, tm.host_dir('C'))` (see
  // pc/host/faulty_files.h). Faults may be set before or after the boot.
  pc::FaultyFiles& host_faults() { return *files_; }

  // Runs `body` as a program (Q:\TESTPROG.EXE) with the command tail and
  // gives its exit code. A body that never ran (the program could not be
  // started) fails the test, so assertions inside it cannot pass unseen.
  int run(std::function<int(pc::Process&)> body, const std::string& tail = "");
  // Runs a program file by its DOS path ("Q:\TBLDBF.EXE") or by its bare
  // name on Q: ("TBLDBF.EXE"); the DOS error of load-and-execute becomes
  // -error.
  int run_program(const std::string& path, const std::string& tail = "");

  // What the programs wrote to standard output and error (GB2312 bytes).
  const std::string& out() const { return io_->out; }
  const std::string& err() const { return io_->err; }
  void clear_output() {
    io_->out.clear();
    io_->err.clear();
  }

  // --- the screen (coordinates 0-based, as the BIOS counts; active page) ---
  pc::Bios& bios() { return machine().bios(); }
  pc::ScreenCell cell(int x, int y);
  // The 80 characters of a row as they stand in the cells (GB2312 bytes).
  ScreenText row_text(int y);
  // Every row with its trailing blanks removed, rows joined by '\n'.
  ScreenText screen_text();
  // The 80 attributes of a row in hexadecimal, "1F1F...".
  std::string row_attributes(int y);
  pc::CursorPosition cursor();
  // The colour number of a pixel of the mode 12h picture.
  uint8_t pixel(int x, int y);
  // A rectangle of pixels as text: '.' for colour 0, else the colour's
  // hexadecimal digit; rows joined by '\n'.
  std::string pixels(int x, int y, int width, int height);
  // Tones the speaker has played.
  const std::vector<pc::Tone>& tones();
  // What was printed on LPT1 (through the BIOS or DOS's PRN) so far.
  const std::string& printer_output();
  // The dump files written so far, in order (full host paths).
  std::vector<std::string> screen_dumps() const;
  std::string screen_dump_dir() const { return base_ + "/screens"; }

 private:
  void write_program_file(const std::string& file_name);

  Options options_;
  std::map<char, std::string> dirs_;
  std::string base_;
  std::shared_ptr<pc::MemoryHostIo> io_;
  std::shared_ptr<pc::FaultyFiles> files_ = std::make_shared<pc::FaultyFiles>();
  std::vector<pc::ProgramInfo> programs_;
  std::unique_ptr<pc::Machine> machine_;
  std::function<int(pc::Process&)> body_;
};

// The bytes of a GB2312 text written as UTF-8 in a test.
std::string gb(std::string_view utf8);

}  // namespace qivo_test
