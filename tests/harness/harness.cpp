#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pc/bios/printer.h"
#include "pc/bios/vga.h"
#include "pc/bios/video.h"
#include "pc/machine/charset.h"
#include "pc/shell/command.h"

namespace qivo_test {
namespace fs = std::filesystem;

std::string gb(std::string_view utf8) {
  return pc::gb(utf8);
}

// gtest finds this overload by the argument's type. The byte half is cast to std::string to pick
// gtest's own string printer; passing `text` as it is would lead back here without end.
void PrintTo(const ScreenText& text, std::ostream* out) {
  *out << '"' << pc::utf8(text) << "\" (GB2312 bytes ";
  ::testing::internal::UniversalPrint(static_cast<const std::string&>(text), out);
  *out << ')';
}

TestMachine::TestMachine(Options options)
    : options_(std::move(options)), io_(std::make_shared<pc::MemoryHostIo>(options_.input)) {
  // mkdtemp replaces the X's in place, so it needs a writable copy of the pattern with a closing
  // 0.
  std::string pattern = (fs::temp_directory_path() / "qivo-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  // The real path, so that host paths the machine reports (links resolved)
  // begin with host_dir(), as fault prefixes expect.
  base_ = fs::canonical(buffer.data()).string();
  dirs_['C'] = base_ + "/c";
  dirs_['Q'] = base_ + "/q";
  // An extra drive 'D' gets base/d. Naming C or Q here gives the same directory again; the kind is
  // left for machine() to apply.
  for (const auto& [letter, kind] : options_.drives) {
    (void)kind;
    dirs_[letter] = base_ + "/" + std::string(1, static_cast<char>(std::tolower(letter)));
  }
  for (const auto& [letter, dir] : dirs_) fs::create_directories(dir);
  // No machine exists yet, so this only writes the program files and queues the entries for the
  // boot.
  add_programs(pc::register_command);
}

TestMachine::~TestMachine() {
  // The machine must go before its drives' directories do; left to the member destructors, it
  // would outlive them.
  machine_.reset();
  std::error_code ec;
  // Tests may leave read-only files behind.
  for (auto it = fs::recursive_directory_iterator(base_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator enters a directory only on the next increment, so a locked one gets its owner
    // rights back before it is read. Errors go to `ec`, since a destructor must not throw.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(base_, ec);
}

// Aliases have no entry of their own in dirs_; reach their files through the drive they map onto.
std::string TestMachine::host_dir(char drive) const {
  auto it = dirs_.find(drive);
  if (it == dirs_.end()) throw std::invalid_argument("no such test drive");
  return it->second;
}

// Writes with the host's own streams, so faults set through host_faults() do not apply. Binary
// mode keeps "\r\n" as given, and an existing file is replaced.
void TestMachine::write_file(const std::string& name, std::string_view bytes, char drive) {
  fs::path p = fs::path(host_dir(drive)) / name;
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write test file " + p.string());
}

// A file that cannot be opened reads as "", just like an empty one; ask exists() where a test must
// tell them apart.
std::string TestMachine::read_file(const std::string& name, char drive) const {
  fs::path p = fs::path(host_dir(drive)) / name;
  std::ifstream f(p, std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TestMachine::exists(const std::string& name, char drive) const {
  return fs::exists(fs::path(host_dir(drive)) / name);
}

void TestMachine::make_dir(const std::string& name, char drive) {
  fs::create_directories(fs::path(host_dir(drive)) / name);
}

// Only a placeholder: the code comes from the registry, but without the file on Q: the program
// does not start.
void TestMachine::write_program_file(const std::string& file_name) {
  write_file(file_name, "QIVO program " + file_name + "\r\n", 'Q');
}

// The registration fills a scratch registry, whose entries then pass through add_program() to get
// their files and to be kept for the boot.
void TestMachine::add_programs(const std::function<void(pc::ProgramRegistry&)>& registration) {
  pc::ProgramRegistry r;
  registration(r);
  for (const auto& p : r.all()) add_program(p);
}

// Before the boot the entry just waits in programs_; afterwards the running registry gets it at
// once. `info` is moved from last, after its other uses.
void TestMachine::add_program(pc::ProgramInfo info) {
  write_program_file(info.file_name);
  if (machine_) machine_->programs().add(info);
  programs_.push_back(std::move(info));
}

void TestMachine::add_program(const std::string& file_name, std::function<int(pc::Process&)> body) {
  add_program(pc::ProgramInfo{file_name, "test program",
                              [body] { return std::make_unique<pc::FunctionProgram>(body); }});
}

// machine() reads the variables once, at the boot, so a later setting would be lost without a
// word.
void TestMachine::set_variable(const std::string& name, const std::string& value) {
  if (machine_) throw std::logic_error("set_variable after the machine booted");
  options_.variables[name] = value;
}

void TestMachine::reboot() {
  machine_.reset();
  clear_output();
}

pc::Machine& TestMachine::machine() {
  if (machine_) return *machine_;
  pc::MachineConfig config;
  for (const auto& [letter, dir] : dirs_) {
    pc::DriveMapping m;
    m.letter = letter;
    m.host_root = dir;
    for (const auto& [l, kind] : options_.drives) {
      if (l == letter) m.kind = kind;
    }
    config.drives.push_back(m);
  }
  for (const Options::Alias& a : options_.aliases) {
    pc::DriveMapping m;
    m.letter = a.letter;
    m.host_root = dirs_[a.of] + "/" + a.dir;
    config.drives.push_back(m);
  }
  config.current_drive = 'C';
  config.program_drive = 'Q';
  config.program_host_dir = dirs_['Q'];
  if (options_.user_layer) config.program_user_dir = user_dir();
  pc::DosDate d;
  if (pc::parse_date(options_.date, d)) config.date = d;
  pc::DosTime t;
  if (pc::parse_time(options_.time, t)) config.time = t;
  // GB2312 bytes on the host streams unless a test asks for a UTF-8 console.
  const auto console = options_.variables.find("QIVO_CONSOLE");
  config.console_utf8 = console != options_.variables.end() && console->second == "utf-8";
  config.variables = {{"QIVO_CLOCK", "virtual"}, {"QIVO_DISPLAY", "none"}};
  if (!options_.keys.empty()) config.variables["QIVO_KEYS"] = options_.keys;
  if (options_.screen_dumps) config.variables["QIVO_SCREEN"] = screen_dump_dir();
  for (const auto& [k, v] : options_.variables) config.variables[k] = v;
  machine_ = std::make_unique<pc::Machine>(config, io_, files_, options_.host_clocks);
  for (const auto& p : programs_) machine_->programs().add(p);
  machine_->programs().add(pc::ProgramInfo{"TESTPROG.EXE", "the test's own program", [this] {
                                             return std::make_unique<pc::FunctionProgram>(
                                                 [this](pc::Process& p) {
                                                   // A copy, so that a body running a
                                                   // body of its own stays alive.
                                                   std::function<int(pc::Process&)> body = body_;
                                                   return body(p);
                                                 });
                                           }});
  write_program_file("TESTPROG.EXE");
  return *machine_;
}

// Also works from inside a running program: with a current process it goes through exec(),
// otherwise through run_first(). A DOS error comes back negated, so error 2 gives -2, while an
// exit code of 7 stays 7.
int TestMachine::run(std::function<int(pc::Process&)> body, const std::string& tail) {
  bool ran = false;
  body_ = [&ran, body = std::move(body)](pc::Process& process) {
    ran = true;
    return body(process);
  };
  pc::Machine& m = machine();
  pc::ExecResult r = m.current_process() ? m.exec("Q:\\TESTPROG.EXE", tail)
                                         : m.run_first("Q:\\TESTPROG.EXE", tail);
  if (!ran) ADD_FAILURE() << "the test program never ran (DOS error " << r.error << ")";
  return r.error ? -static_cast<int>(r.error) : r.exit_code;
}

// A path without a colon is taken from the root of Q:. Unlike in run(), a failed start is not a
// test failure here; the caller sees it as a negative result.
int TestMachine::run_program(const std::string& path, const std::string& tail) {
  std::string full = path.find(':') == std::string::npos ? "Q:\\" + path : path;
  pc::Machine& m = machine();
  pc::ExecResult r = m.current_process() ? m.exec(full, tail) : m.run_first(full, tail);
  return r.error ? -static_cast<int>(r.error) : r.exit_code;
}

pc::ScreenCell TestMachine::cell(int x, int y) {
  pc::Video& video = machine().bios().video();
  return video.cell(video.active_page(), x, y);
}

ScreenText TestMachine::row_text(int y) {
  std::string text;
  for (int x = 0; x < 80; ++x) text.push_back(static_cast<char>(cell(x, y).character));
  return text;
}

ScreenText TestMachine::screen_text() {
  std::string text;
  int rows = machine().bios().video().rows();
  for (int y = 0; y < rows; ++y) {
    std::string row = row_text(y);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    if (y > 0) text += '\n';
    text += row;
  }
  return text;
}

std::string TestMachine::row_attributes(int y) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text;
  for (int x = 0; x < 80; ++x) {
    uint8_t a = cell(x, y).attribute;
    // High nibble first: 0x1F gives "1F", so the attribute of column x starts at index 2 * x.
    text.push_back(DIGITS[a >> 4]);
    text.push_back(DIGITS[a & 15]);
  }
  return text;
}

pc::CursorPosition TestMachine::cursor() {
  pc::Video& video = machine().bios().video();
  return video.cursor(video.active_page());
}

uint8_t TestMachine::pixel(int x, int y) {
  return machine().bios().video().vga().pixel(x, y);
}

std::string TestMachine::pixels(int x, int y, int width, int height) {
  static constexpr char DIGITS[] = ".123456789ABCDEF";
  std::string text;
  for (int row = 0; row < height; ++row) {
    if (row > 0) text += '\n';
    // The mask keeps the index within the 16 digits; a larger colour number shows by its low four
    // bits.
    for (int col = 0; col < width; ++col) text.push_back(DIGITS[pixel(x + col, y + row) & 15]);
  }
  return text;
}

const std::vector<pc::Tone>& TestMachine::tones() {
  return machine().bios().speaker().tones();
}

const std::string& TestMachine::printer_output() {
  return machine().bios().printer().printed();
}

std::vector<std::string> TestMachine::screen_dumps() const {
  std::vector<std::string> files;
  std::error_code ec;
  // A dump directory that does not exist only sets `ec` and gives an empty list. The iteration
  // order is unspecified, hence the sort.
  for (const auto& entry : fs::directory_iterator(screen_dump_dir(), ec))
    files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace qivo_test
