// One PC: memory, interrupt table, far routines, ports, drives, DOS, devices
// and the programs running on it. One per host process, passed by reference.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine/config.h"
#include "pc/machine/memory.h"
#include "pc/machine/program.h"
#include "pc/machine/regs.h"

namespace pc {

class Bios;
class Dos;
class Drives;
class Console;
class Clock;
class RealTimeClock;
class HostClocks;
class HostIo;
class HostFiles;

// A routine of native code at a far address: an interrupt handler, a ROM
// entry or a far entry point of a resident program. Register-level callers
// pass the registers; the routine changes them as its service says.
using NativeRoutine = std::function<void(Regs&)>;

// The handler an interrupt hook was put in front of. The machine keeps it (not
// the hook), so it cannot be lost; calling it passes a call on down the chain.
class InterruptChain {
 public:
  InterruptChain(Machine& machine, FarPtr next) : machine_(machine), next_(next) {}
  void operator()(Regs& regs) const;
  FarPtr address() const { return next_; }

 private:
  Machine& machine_;
  FarPtr next_;
};

// What a hook did with a call: `pass_on` hands it to the handler below.
enum class HookResult { handled, pass_on };

// A hook sees every call of its interrupt with the handler below it. One that
// answers returns `handled`; one that only looks, or does not know the
// function, returns `pass_on` and the machine calls `next` for it. A hook that
// needs the answer from below calls `next` itself and returns `handled`.
using InterruptHook = std::function<HookResult(Regs&, const InterruptChain& next)>;

struct ExecResult {
  uint16_t error = 0;  // DOS error of load-and-execute (2 = file not found ...)
  int exit_code = 0;   // the child's exit code when error is 0
  bool resident = false;
};

class Machine {
 public:
  // Boots a machine: memory, BIOS data area, interrupt table, drives, DOS.
  // `host` carries the host's standard streams, `files` the host's file
  // system and `clocks` the host's clocks; nullptr = the real ones.
  explicit Machine(MachineConfig config, std::shared_ptr<HostIo> host = nullptr,
                   std::shared_ptr<HostFiles> files = nullptr,
                   std::shared_ptr<HostClocks> clocks = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return memory_; }
  DosMemory& dos_memory() { return dos_memory_; }
  ProgramRegistry& programs() { return programs_; }
  Dos& dos() { return *dos_; }
  Drives& drives() { return *drives_; }
  Console& console() { return *console_; }
  Clock& clock() { return *clock_; }
  RealTimeClock& real_time_clock() { return *real_time_clock_; }
  HostClocks& host_clocks() { return *clocks_; }
  HostIo& host() { return *host_; }
  HostFiles& files() { return *files_; }
  // For devices that keep the file system beyond a call (the printer port).
  std::shared_ptr<HostFiles> shared_files() const { return files_; }
  Bios& bios() { return *bios_; }

  // --- interrupts and far routines ---
  FarPtr vector(uint8_t number) const;
  void set_vector(uint8_t number, FarPtr target);
  // Places a routine at a fresh far address in the ROM area.
  FarPtr add_routine(NativeRoutine routine);
  // Places a routine at a fixed address (a ROM entry point).
  void add_routine_at(FarPtr address, NativeRoutine routine);
  void remove_routine(FarPtr address);
  bool has_routine(FarPtr address) const;
  // Puts a hook in front of whatever vector `number` points at and returns the
  // hook's own address (for unhook_interrupt). The machine remembers the
  // handler below and hands it to the hook with every call.
  FarPtr hook_interrupt(uint8_t number, InterruptHook hook);
  // Takes a hook out of the chain of `number`, wherever it sits: the vector or
  // the hook above it then points at what the hook had below it. When a
  // program has pointed the vector past the machine's hooks by hand, the hook
  // cannot be spliced out; it stays in place and only passes calls on.
  void unhook_interrupt(uint8_t number, FarPtr hook);
  // INT n: runs what the vector points at; a vector with no routine behind it
  // returns at once, as an IRET would.
  void interrupt(uint8_t number, Regs& regs);
  // Calls the routine at an address with the registers (chaining, ROM entries).
  void call_routine(FarPtr address, Regs& regs);
  // A far call of a routine with stack arguments, pushed in the order given
  // (the last pushed word ends up nearest the return address). The routine
  // finds them with stack_argument(regs, i), i = 0 for the last pushed.
  void far_call(FarPtr entry, Regs& regs, std::span<const uint16_t> pushed);
  uint16_t stack_argument(const Regs& regs, int index) const;
  // The stack of the running program: where far calls push.
  Regs cpu_context() const;

  // --- I/O ports ---
  using PortRead = std::function<uint8_t(uint16_t port)>;
  using PortWrite = std::function<void(uint16_t port, uint8_t value)>;
  void add_port(uint16_t first, uint16_t last, PortRead read, PortWrite write);
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  void out16(uint16_t port, uint16_t value);

  // --- programs ---
  // The program DOS is running now (the client while it calls a resident
  // program's far entry); nullptr before the first program starts.
  Process* current_process() { return processes_.empty() ? nullptr : processes_.back().get(); }
  // Load and execute: runs the program file at the DOS path with the command
  // tail, as a child of the current process, and returns when it ends.
  ExecResult exec(std::string_view dos_path, std::string_view command_tail);
  // Boots the first program from the host side; returns its exit code or the
  // DOS error as a message in `error`.
  ExecResult run_first(std::string_view dos_path, std::string_view command_tail);
  // Frees the memory and program object of a resident program (by its PSP);
  // the object is destroyed once no far call into it is running.
  void release_resident(uint16_t psp);

  // Runs at the end of every wait of a program (key polls, tick polls), so
  // that devices can let virtual time pass and dump screens.
  void add_idle_hook(std::function<void()> hook);
  void idle();

  // Devices register themselves here to be told of a program's end.
  void add_shutdown_hook(std::function<void()> hook);

 private:
  ExecResult start(std::string_view dos_path, std::string_view command_tail, Process* parent);
  std::vector<std::string> child_environment(Process* parent) const;
  uint16_t build_psp(const std::string& path, std::string_view tail,
                     const std::vector<std::string>& env, uint16_t parent_psp);
  void collect_released();
  void start_real_time_clock();

  MachineConfig config_;
  Memory memory_;
  DosMemory dos_memory_;
  ProgramRegistry programs_;
  std::shared_ptr<HostIo> host_;
  std::shared_ptr<HostFiles> files_;
  std::shared_ptr<HostClocks> clocks_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<RealTimeClock> real_time_clock_;
  std::unique_ptr<Drives> drives_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<Bios> bios_;

  // By linear address; shared, so that a call holds its routine without a
  // copy while the routine may unhook (and so remove) itself.
  std::map<uint32_t, std::shared_ptr<const NativeRoutine>> routines_;
  struct HookLink {
    FarPtr next;
    bool removed = false;  // out of the chain, but still pointed at
  };
  std::map<uint32_t, HookLink> hooks_;  // by the hook's linear address
  uint16_t next_routine_offset_ = 0x1000;
  std::vector<uint16_t> free_routine_offsets_;
  struct PortRange {
    uint16_t first, last;
    PortRead read;
    PortWrite write;
  };
  std::vector<PortRange> ports_;

  std::vector<std::unique_ptr<Process>> processes_;  // the running chain
  struct Resident {
    uint16_t psp;
    std::unique_ptr<Program> program;
    std::unique_ptr<Process> process;
    bool released = false;
  };
  std::vector<Resident> residents_;
  int far_call_depth_ = 0;
  std::vector<std::function<void()>> idle_hooks_;
  std::vector<std::function<void()>> shutdown_hooks_;
  uint16_t stack_segment_ = 0;
  uint16_t stack_pointer_ = 0;
};

}  // namespace pc
