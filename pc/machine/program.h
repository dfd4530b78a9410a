// Programs of the machine: the registry that maps DOS program files to C++
// programs, and the running process that a program sees.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Machine;
class Process;

// One DOS program. Its members are the program's global state, so two runs
// are two objects. A program that stays resident keeps its object alive in
// the machine; far routines it registered may capture `this`.
class Program {
 public:
  virtual ~Program() = default;
  // Runs the program and returns its exit code (0..255).
  virtual int run(Process& process) = 0;
};

// A program whose body is a function: what the host side of qivo runs in a
// machine for a moment (the exports), and the tests' own programs.
class FunctionProgram : public Program {
 public:
  explicit FunctionProgram(std::function<int(Process&)> body) : body_(std::move(body)) {}
  int run(Process& process) override { return body_(process); }

 private:
  std::function<int(Process&)> body_;
};

struct ProgramInfo {
  std::string file_name;  // "QIVOFONT.EXE": the program file on a drive
  std::string summary;    // one line for `qivo --help`, UTF-8
  std::function<std::unique_ptr<Program>()> create;
  // `qivo PROGRAM --help`: the program's usage, UTF-8 lines; empty: the
  // summary stands for it.
  std::string usage = {};
};

// A usage text of UTF-8 lines for ProgramInfo::usage, one line each.
template <typename Lines>
std::string usage_text(const Lines& lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

class ProgramRegistry {
 public:
  void add(ProgramInfo info);
  // Looks up by the program file's name (without directory), any case.
  const ProgramInfo* find(std::string_view file_name) const;
  // Looks up by name without extension ("qivofont"), any case.
  const ProgramInfo* find_by_stem(std::string_view stem) const;
  const std::vector<ProgramInfo>& all() const { return programs_; }

 private:
  std::vector<ProgramInfo> programs_;
};

// Thrown to end the running program from anywhere inside it; the runner turns
// it into the exit code.
struct ProgramExit {
  int code = 0;
  bool stay_resident = false;
};

// Thrown by the machine to stop every running program at once (a key script
// that ran out, a fatal device error). Not caught by load-and-execute.
struct MachineStop {
  int code = 0;
  std::string reason;
};

// The number of entries of a process's handle table.
constexpr int HANDLE_COUNT = 20;
constexpr uint8_t NO_HANDLE = 0xFF;

// One running program: created by load-and-execute, destroyed when it ends
// (unless it stays resident, in which case only its memory and program
// object stay).
class Process {
 public:
  Process(Machine& machine, Process* parent, uint16_t psp, std::string program_path,
          std::string command_tail, std::vector<std::string> environment);

  Machine& machine() { return machine_; }
  Process* parent() { return parent_; }
  uint16_t psp() const { return psp_; }

  // The program's full DOS path, as DOS gives it in the environment block.
  const std::string& program_path() const { return program_path_; }
  // The command tail as it stands at PSP:80h, without length byte and 0x0D.
  const std::string& command_tail() const { return command_tail_; }
  // The C runtime's argument vector: the program path, then the words of the
  // tail split at blanks and tabs, with "..." grouping.
  std::vector<std::string> arguments() const;
  // NAME=VALUE strings in order.
  const std::vector<std::string>& environment() const { return environment_; }
  // The value of an environment variable (names compare exactly, as DOS
  // stores them in upper case), empty when absent.
  std::string getenv(std::string_view name) const;

  // Ends the program with the exit code.
  [[noreturn]] void exit(int code);
  // Ends the start-up run with the exit code and keeps the program object and
  // its memory.
  [[noreturn]] void stay_resident(int code);

  // The handle table: entries index the machine's open-file table.
  std::array<uint8_t, HANDLE_COUNT>& handles() { return handles_; }

 private:
  Machine& machine_;
  Process* parent_;
  uint16_t psp_;
  std::string program_path_;
  std::string command_tail_;
  std::vector<std::string> environment_;
  std::array<uint8_t, HANDLE_COUNT> handles_{};
};

// Splits a command tail the way the DOS C runtime builds argv.
std::vector<std::string> split_command_tail(std::string_view tail);

}  // namespace pc
