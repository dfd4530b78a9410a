#include "pc/machine/machine.h"

#include <algorithm>
#include <exception>

#include "pc/bios/bios.h"
#include "pc/display/display.h"
#include "pc/dos/cdrom_extension.h"
#include "pc/dos/console.h"
#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/dos/screen_console.h"
#include "pc/host/host_clocks.h"
#include "pc/host/host_files.h"
#include "pc/host/hostio.h"
#include "pc/host/layered_files.h"
#include "pc/machine/charset.h"
#include "pc/machine/clock.h"

namespace pc {
namespace {

// Conventional memory DOS hands out: from just above the kernel to 640 KiB.
constexpr uint16_t FIRST_FREE_SEGMENT = 0x0800;
constexpr uint16_t END_OF_CONVENTIONAL = 0xA000;
// A program gets its PSP and a stack; it asks DOS for anything more.
constexpr uint16_t PROGRAM_PARAGRAPHS = 0x0010 + 0x0400;  // PSP + 16 KiB
// Pushed by far_call only to give the stack its real layout; routines return as C++ functions, not
// through this address.
constexpr FarPtr RETURN_ADDRESS{ROM_SEGMENT, 0xFFF0};
// Must equal the initial next_routine_offset_ in the header: remove_routine recycles offsets from
// here up, so fixed entries below are never handed out again.
constexpr uint16_t FIRST_ROUTINE_OFFSET = 0x1000;

}  // namespace

Machine::Machine(MachineConfig config, std::shared_ptr<HostIo> host,
                 std::shared_ptr<HostFiles> files, std::shared_ptr<HostClocks> clocks)
    : config_(std::move(config)),
      dos_memory_(FIRST_FREE_SEGMENT, END_OF_CONVENTIONAL),
      host_(host ? std::move(host) : make_process_host_io()),
      files_(files ? std::move(files) : posix_files()),
      clocks_(clocks ? std::move(clocks) : system_clocks()) {
  if (config_.get("QIVO_CLOCK") == "virtual")
    clock_ = std::make_unique<VirtualClock>();
  else
    clock_ = std::make_unique<HostClock>(*clocks_);
  start_real_time_clock();
  for (const std::string& note : config_.notes) host_->write_err("qivo: " + note + "\n");
  std::vector<DriveMapping> drives = config_.drives;
  if (!config_.program_user_dir.empty()) {
    // The program drive is the user's directory, the shipped files showing
    // through where the user has no copy of their own.
    files_ =
        std::make_shared<LayeredFiles>(files_, config_.program_user_dir, config_.program_host_dir);
    for (DriveMapping& drive : drives) {
      if (drive.letter == config_.program_drive) drive.host_root = config_.program_user_dir;
    }
  }
  drives_ = std::make_unique<Drives>(std::move(drives), files_);
  console_ = std::make_unique<Console>(
      host_, config_.console_utf8,
      host_->out_is_terminal() && config_.get("QIVO_TERMINAL_AMBIGUOUS") != "wide");
  dos_ = std::make_unique<Dos>(*this);

  bool placed = false;
  if (!config_.host_current_directory.empty()) {
    if (auto here = drives_->dos_path_of_host(config_.host_current_directory)) {
      drives_->set_current_drive(here->drive);
      drives_->set_current_directory(here->drive, here->parts);
      placed = true;
    }
  }
  if (!placed && !config_.host_current_directory.empty()) {
    host_->write_err("qivo: the current directory " + config_.host_current_directory +
                     " lies on no drive (QIVO_DRIVES); DOS starts in " +
                     std::string(1, config_.current_drive) + ":\\\n");
  }
  if (!placed && drives_->mapping(config_.current_drive)) {
    drives_->set_current_drive(config_.current_drive);
    DosPath dir;
    std::string text = std::string(1, config_.current_drive) + ":\\" + config_.current_directory;
    if (drives_->canonicalize(text, dir) == 0) {
      Drives::Location where;
      if (drives_->locate(dir, where) == 0 && where.exists && where.is_directory)
        drives_->set_current_directory(dir.drive, dir.parts);
    }
  }

  bios_ = install_bios(*this, make_front_end(config_, *host_, *console_, files_));
  // DOS asks the BIOS for its devices and shows the screen once a program
  // takes it.
  for (const NamedDevice& named : bios_->character_devices())
    dos_->set_device(named.name, named.device);
  connect_console_to_screen(*console_, *bios_);
  install_cdrom_extension(*this);
}

void Machine::start_real_time_clock() {
  // The clock runs from the configured date and time, or from the host's
  // local time at boot.
  const HostLocalTime now = clocks_->local_now();
  DosDate date{now.year, now.month, now.day};
  DosTime time{now.hour, now.minute, now.second, 0};
  if (config_.date) date = *config_.date;
  if (config_.time) time = *config_.time;
  real_time_clock_ = std::make_unique<RealTimeClock>(*clock_, date, time);
}

Machine::~Machine() {
  // The stop is caught per hook, so one hook that stops the machine does not keep the later ones
  // from running.
  for (auto& hook : shutdown_hooks_) {
    try {
      hook();
    } catch (const MachineStop&) {
      // The machine is going away anyway.
    }
  }
  console_->flush();
  // Resident programs go before the DOS and BIOS they may refer to.
  residents_.clear();
  processes_.clear();
  // Reset by hand because routines_, hooks_ and ports_ are declared after bios_ and would
  // otherwise be destroyed before it.
  bios_.reset();
}

// Entry n is the far pointer at 0000:n*4, so INT 21h is read from 0000:0084. Reading memory each
// time honours programs that write the table directly.
FarPtr Machine::vector(uint8_t number) const {
  return FarPtr::unpack(memory_.peek32(FarPtr{0, static_cast<uint16_t>(number * 4)}));
}

void Machine::set_vector(uint8_t number, FarPtr target) {
  memory_.poke32(FarPtr{0, static_cast<uint16_t>(number * 4)}, target.packed());
}

FarPtr Machine::add_routine(NativeRoutine routine) {
  // Removed routines give their addresses back, so programs that hook and
  // unhook in a loop never run out of the ROM area.
  uint16_t offset = next_routine_offset_;
  if (!free_routine_offsets_.empty()) {
    offset = free_routine_offsets_.back();
    free_routine_offsets_.pop_back();
  } else {
    next_routine_offset_ = static_cast<uint16_t>(next_routine_offset_ + 4);
  }
  FarPtr address{ROM_SEGMENT, offset};
  routines_[address.linear()] = std::make_shared<const NativeRoutine>(std::move(routine));
  return address;
}

void Machine::add_routine_at(FarPtr address, NativeRoutine routine) {
  routines_[address.linear()] = std::make_shared<const NativeRoutine>(std::move(routine));
}

void Machine::remove_routine(FarPtr address) {
  hooks_.erase(address.linear());  // a hook removed by hand is no hook any more
  // An offset is given back only if a routine was really erased, so removing it twice cannot list
  // it twice and hand it to two owners.
  if (routines_.erase(address.linear()) && address.segment == ROM_SEGMENT &&
      address.offset >= FIRST_ROUTINE_OFFSET && address.offset < next_routine_offset_) {
    free_routine_offsets_.push_back(address.offset);
  }
}

bool Machine::has_routine(FarPtr address) const {
  return routines_.count(address.linear()) != 0;
}

void InterruptChain::operator()(Regs& regs) const {
  machine_.call_routine(next_, regs);
}

FarPtr Machine::hook_interrupt(uint8_t number, InterruptHook hook) {
  FarPtr address = add_routine(nullptr);
  hooks_[address.linear()] = HookLink{vector(number)};
  routines_[address.linear()] =
      std::make_shared<const NativeRoutine>([this, address, hook = std::move(hook)](Regs& regs) {
        // Looked up per call: unhooking a hook above or below relinks this one.
        const HookLink link = hooks_.at(address.linear());
        InterruptChain next(*this, link.next);
        if (link.removed || hook(regs, next) == HookResult::pass_on) next(regs);
      });
  set_vector(number, address);
  return address;
}

// With the chain vector, C, B, A, unhooking B makes C point at A, while unhooking C makes the
// vector point at B. An address that is no known hook is ignored.
void Machine::unhook_interrupt(uint8_t number, FarPtr hook) {
  auto ours = hooks_.find(hook.linear());
  if (ours == hooks_.end()) return;
  const FarPtr below = ours->second.next;
  if (vector(number).linear() == hook.linear()) {
    set_vector(number, below);
  } else {
    // Find the hook above ours by following the chain from the vector.
    auto above = hooks_.find(vector(number).linear());
    for (size_t steps = 0; above != hooks_.end() && above->second.next.linear() != hook.linear();
         ++steps) {
      // Links only ever point at older hooks, so a chain has no loop; the
      // bound keeps a corrupted one from hanging the machine all the same.
      if (steps > hooks_.size())
        above = hooks_.end();
      else
        above = hooks_.find(above->second.next.linear());
    }
    if (above == hooks_.end()) {
      // Something outside the chain may still jump to this address, so its routine and link stay
      // registered and its offset is not reused.
      ours->second.removed = true;
      return;
    }
    above->second.next = below;
  }
  hooks_.erase(ours);
  remove_routine(hook);
}

void Machine::interrupt(uint8_t number, Regs& regs) {
  call_routine(vector(number), regs);
}

void Machine::call_routine(FarPtr address, Regs& regs) {
  auto it = routines_.find(address.linear());
  if (it == routines_.end()) return;
  // The routine may unhook itself: this call keeps it alive to its end.
  const std::shared_ptr<const NativeRoutine> routine = it->second;
  (*routine)(regs);
}

// With SP at 40FE and two words pushed, the first lands at 40FC, the second at 40FA and the return
// address at 40F6. stack_argument then finds the second word at SP+4 as index 0.
void Machine::far_call(FarPtr entry, Regs& regs, std::span<const uint16_t> pushed) {
  uint16_t saved_sp = stack_pointer_;
  uint16_t sp = stack_pointer_;
  for (uint16_t word : pushed) {
    sp = static_cast<uint16_t>(sp - 2);
    memory_.poke16(FarPtr{stack_segment_, sp}, word);
  }
  sp = static_cast<uint16_t>(sp - 4);
  memory_.poke32(FarPtr{stack_segment_, sp}, RETURN_ADDRESS.packed());
  // Moved before the call so that far calls or programs started inside it push below this frame
  // instead of over it.
  stack_pointer_ = sp;
  regs.ss = stack_segment_;
  regs.sp = sp;
  // While this is above zero, collect_released destroys nothing, so a resident can release itself
  // from inside its own routine.
  ++far_call_depth_;
  try {
    call_routine(entry, regs);
  } catch (...) {
    --far_call_depth_;
    stack_pointer_ = saved_sp;
    throw;
  }
  --far_call_depth_;
  stack_pointer_ = saved_sp;
  // Other register changes reach the caller as results; the stack goes back to where it was, which
  // also drops the pushed arguments.
  regs.ss = stack_segment_;
  regs.sp = saved_sp;
  collect_released();
}

uint16_t Machine::stack_argument(const Regs& regs, int index) const {
  return memory_.peek16(FarPtr{regs.ss, static_cast<uint16_t>(regs.sp + 4 + 2 * index)});
}

// DS and ES hold the running program's PSP, or 0 when no program runs. The const_cast is needed
// only because current_process() is not const.
Regs Machine::cpu_context() const {
  Regs r;
  r.ss = stack_segment_;
  r.sp = stack_pointer_;
  Process* p = const_cast<Machine*>(this)->current_process();
  r.ds = r.es = p ? p->psp() : 0;
  return r;
}

void Machine::add_port(uint16_t first, uint16_t last, PortRead read, PortWrite write) {
  ports_.push_back(PortRange{first, last, std::move(read), std::move(write)});
}

uint8_t Machine::in(uint16_t port) {
  // Searched from the newest range, so a later device overrides an earlier one. A range without a
  // read function lets the search go on to older ones.
  for (auto it = ports_.rbegin(); it != ports_.rend(); ++it) {
    if (port >= it->first && port <= it->last && it->read) return it->read(port);
  }
  return 0xFF;  // nothing answers: the bus floats high
}

void Machine::out(uint16_t port, uint8_t value) {
  for (auto it = ports_.rbegin(); it != ports_.rend(); ++it) {
    if (port >= it->first && port <= it->last && it->write) {
      it->write(port, value);
      return;
    }
  }
}

// The low byte goes first, and each byte finds its own handler: out16(0x3CE, 0x0F01) writes 01 to
// 3CE, then 0F to 3CF.
void Machine::out16(uint16_t port, uint16_t value) {
  out(port, static_cast<uint8_t>(value));
  out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

std::vector<std::string> Machine::child_environment(Process* parent) const {
  if (parent) return parent->environment();
  std::string program_dir = std::string(1, config_.program_drive) + ":\\";
  std::vector<std::string> env{"COMSPEC=" + program_dir + "COMMAND.COM", "PATH=" + program_dir,
                               "PROMPT=$P$G"};
  // QIVO_ENV_NAME=value passes NAME=value to the programs.
  // A name given again (COMSPEC, PATH) replaces the default: DOS finds the
  // first entry of a name, so a second one would never be seen.
  for (const auto& [name, value] : config_.variables) {
    // The prefix is nine characters long, so a variable with nothing after it is skipped rather
    // than producing an entry with an empty name.
    if (name.rfind("QIVO_ENV_", 0) != 0 || name.size() <= 9) continue;
    const std::string prefix = name.substr(9) + "=";
    auto same = std::find_if(env.begin(), env.end(),
                             [&prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    if (same != env.end())
      *same = prefix + gb(value);
    else
      env.push_back(prefix + gb(value));
  }
  return env;
}

// Returns the PSP segment, or 0 when either block cannot be allocated; nothing stays allocated in
// that case.
uint16_t Machine::build_psp(const std::string& path, std::string_view tail,
                            const std::vector<std::string>& env, uint16_t parent_psp) {
  // Environment block: NAME=VALUE strings, an empty one, the count 1 and the
  // program's full path.
  size_t env_size = 1;
  for (const auto& e : env) env_size += e.size() + 1;
  env_size += 2 + path.size() + 1;
  uint16_t env_paragraphs = static_cast<uint16_t>((env_size + 15) / 16);
  auto env_block = dos_memory_.allocate(env_paragraphs, 0);
  if (env_block.error) return 0;
  auto block = dos_memory_.allocate(PROGRAM_PARAGRAPHS, 0);
  if (block.error) {
    dos_memory_.free(env_block.segment);
    return 0;
  }
  uint16_t psp = block.segment;
  // Both blocks are allocated before the owner is known. Giving them to the PSP lets one
  // free_owned_by(psp) release them together.
  dos_memory_.set_owner(env_block.segment, psp);
  dos_memory_.set_owner(psp, psp);

  FarPtr e{env_block.segment, 0};
  for (const auto& s : env) {
    memory_.write_string(e, s);
    e = e + static_cast<int>(s.size() + 1);
  }
  memory_.poke8(e, 0);
  e = e + 1;
  memory_.poke16(e, 1);
  memory_.write_string(e + 2, path);

  FarPtr p{psp, 0};
  memory_.fill(p, 0, 256);
  // Stored low byte first, so memory holds CD 20, the instruction itself.
  memory_.poke16(p, 0x20CD);  // INT 20h
  memory_.poke16(p + 2, static_cast<uint16_t>(psp + PROGRAM_PARAGRAPHS));
  memory_.poke16(p + 0x16, parent_psp);
  memory_.poke16(p + 0x2C, env_block.segment);
  // The count sits at 80h and the text starts at 81h, so 126 characters put the closing carriage
  // return at FFh, the last byte of the PSP.
  size_t n = std::min<size_t>(tail.size(), 126);
  memory_.poke8(p + 0x80, static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i)
    memory_.poke8(p + static_cast<int>(0x81 + i), static_cast<uint8_t>(tail[i]));
  memory_.poke8(p + static_cast<int>(0x81 + n), 0x0D);
  return psp;
}

ExecResult Machine::exec(std::string_view dos_path, std::string_view command_tail) {
  return start(dos_path, command_tail, current_process());
}

ExecResult Machine::run_first(std::string_view dos_path, std::string_view command_tail) {
  // A name typed as the host spells it, not found under its alias: the
  // user learns the alias after what the program said.
  const auto tell_alias_hints = [this] {
    for (const std::string& hint : dos_->alias_hints()) host_->write_err("qivo: " + hint + "\n");
  };
  try {
    ExecResult r = start(dos_path, command_tail, nullptr);
    console_->flush();
    tell_alias_hints();
    return r;
  } catch (const MachineStop& stop) {
    console_->flush();
    tell_alias_hints();
    if (!stop.reason.empty()) host_->write_err("qivo: " + stop.reason + "\n");
    ExecResult r;
    r.exit_code = stop.code;
    return r;
  }
}

ExecResult Machine::start(std::string_view dos_path, std::string_view command_tail,
                          Process* parent) {
  ExecResult result;
  DosPath path;
  if (uint16_t e = drives_->canonicalize(dos_path, path)) {
    result.error = e == dos_error::INVALID_DRIVE ? dos_error::PATH_NOT_FOUND : e;
    return result;
  }
  Drives::Location where;
  if (uint16_t e = drives_->locate(path, where)) {
    result.error = e == dos_error::ACCESS_DENIED ? e : dos_error::PATH_NOT_FOUND;
    return result;
  }
  if (!where.exists || where.is_directory) {
    result.error = dos_error::FILE_NOT_FOUND;
    return result;
  }
  const ProgramInfo* info = path.parts.empty() ? nullptr : programs_.find(path.parts.back());
  if (!info) {
    result.error = dos_error::INVALID_FORMAT;
    return result;
  }
  if (command_tail.size() > 126) {
    result.error = dos_error::INVALID_FUNCTION;
    return result;
  }
  std::vector<std::string> env = child_environment(parent);
  std::string full_path = path.text();
  uint16_t psp = build_psp(full_path, command_tail, env, parent ? parent->psp() : 0);
  if (psp == 0) {
    result.error = dos_error::INSUFFICIENT_MEMORY;
    return result;
  }
  auto process = std::make_unique<Process>(*this, parent, psp, full_path, std::string(command_tail),
                                           std::move(env));
  if (parent)
    dos_->inherit_handles(parent->handles(), process->handles());
  else
    dos_->open_standard_handles(process->handles());

  uint16_t saved_ss = stack_segment_, saved_sp = stack_pointer_;
  stack_segment_ = psp;
  stack_pointer_ = static_cast<uint16_t>(PROGRAM_PARAGRAPHS * 16 - 2);
  Process* running = process.get();
  processes_.push_back(std::move(process));

  std::unique_ptr<Program> program = info->create();
  bool resident = false;
  int code = 0;
  // The screen belongs to the program that took it: a child's full screen
  // ends with the child when its parent writes to standard output.
  const bool parent_had_screen = parent == nullptr || bios_->screen_taken();
  auto finish = [&]() {
    std::unique_ptr<Process> done = std::move(processes_.back());
    processes_.pop_back();
    stack_segment_ = saved_ss;
    stack_pointer_ = saved_sp;
    if (resident) {
      residents_.push_back(Resident{psp, std::move(program), std::move(done), false});
    } else {
      dos_->close_all(done->handles());
      program.reset();
      dos_memory_.free_owned_by(psp);
    }
  };
  try {
    code = program->run(*running) & 0xFF;
  } catch (const ProgramExit& exit) {
    code = exit.code & 0xFF;
    resident = exit.stay_resident;
  } catch (const MachineStop&) {
    finish();
    throw;
  } catch (const std::exception& e) {
    host_->write_err(std::string("qivo: ") + info->file_name + " failed: " + e.what() + "\n");
    code = 255;
  }
  finish();
  if (!parent_had_screen && !resident) bios_->give_back_screen();
  result.exit_code = code;
  result.resident = resident;
  return result;
}

// The DOS memory is freed at once, but the object may still be running a far call, so its entry is
// only marked until collect_released can destroy it.
void Machine::release_resident(uint16_t psp) {
  for (auto& r : residents_) {
    if (r.psp == psp && !r.released) {
      r.released = true;
      dos_memory_.free_owned_by(psp);
    }
  }
  collect_released();
}

void Machine::collect_released() {
  if (far_call_depth_ > 0) return;
  for (auto it = residents_.begin(); it != residents_.end();) {
    if (it->released) {
      // Handles stay open until this point, so a routine that released its own program can still
      // use them until it returns.
      dos_->close_all(it->process->handles());
      it = residents_.erase(it);
    } else {
      ++it;
    }
  }
}

void Machine::add_idle_hook(std::function<void()> hook) {
  idle_hooks_.push_back(std::move(hook));
}

void Machine::idle() {
  // Runs in the order added. A hook must not add another idle hook, since growing the vector would
  // invalidate this loop.
  for (auto& hook : idle_hooks_) hook();
}

// These run once, in the destructor, while console, DOS and BIOS still exist.
void Machine::add_shutdown_hook(std::function<void()> hook) {
  shutdown_hooks_.push_back(std::move(hook));
}

}  // namespace pc
