#include "pc/bios/bios.h"

#include <algorithm>

#include "pc/bios/cmos.h"
#include "pc/bios/display_port.h"
#include "pc/bios/fixed_disks.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/printer.h"
#include "pc/bios/processor.h"
#include "pc/bios/speaker.h"
#include "pc/bios/timer.h"
#include "pc/bios/vga.h"
#include "pc/host/hostio.h"
#include "pc/machine/char_device.h"
#include "pc/machine/clock.h"
#include "pc/machine/interrupts.h"
#include "pc/machine/machine.h"
#include "pc/xmem/xmem.h"

namespace pc {
namespace {

// Entry points of the services in the ROM, where the PC has them.
constexpr FarPtr VIDEO_ENTRY{ROM_SEGMENT, 0xF065};
constexpr FarPtr EQUIPMENT_ENTRY{ROM_SEGMENT, 0xF84D};
constexpr FarPtr MEMORY_SIZE_ENTRY{ROM_SEGMENT, 0xF841};
constexpr FarPtr SYSTEM_ENTRY{ROM_SEGMENT, 0xF859};
constexpr FarPtr KEYBOARD_ENTRY{ROM_SEGMENT, 0xE82E};
constexpr FarPtr TIME_ENTRY{ROM_SEGMENT, 0xFE6E};
constexpr FarPtr PRINTER_ENTRY{ROM_SEGMENT, 0xEFD2};
constexpr FarPtr RETURN_ONLY{ROM_SEGMENT, 0xFF53};  // an IRET: the default hooks
constexpr uint16_t LPT1_PORT = 0x378;
// The expanded memory manager's interrupt handler, in a segment that carries
// the device name at offset 0Ah as programs check it.
constexpr FarPtr EMS_ENTRY{0xC800, 0x0100};
constexpr std::string_view EMS_DEVICE_NAME = "EMMXXXX0";
constexpr uint16_t PRINTER_PORTS = 0x08;

constexpr FarPtr SYSTEM_ROM_TEXT{0xFE00, 0x0000};
constexpr FarPtr VIDEO_ROM_TEXT{0xC000, 0x0000};
constexpr std::string_view SYSTEM_BIOS_TEXT = "QIVO PC BIOS 1.0 - the machine of the QIVO tools";
constexpr std::string_view VIDEO_BIOS_TEXT =
    "QIVO PC VGA BIOS 1.0 - 640x480 16 colours, 80x25 text";

// A program that keeps polling an empty keyboard after the key script is
// used up is stopped after this much machine time. Such polling never waits
// for the host clock (no key can end it early), so the hour passes in a
// moment: time-outs of a few seconds still run out as they should, and a
// program that polls for ever ends about as soon as a blocking read would.
constexpr uint64_t STARVING_LIMIT_MS = 3'600'000;

uint64_t boot_time_of_day_ms(Machine& machine) {
  DosTime t = machine.real_time_clock().time();
  uint64_t seconds = static_cast<uint64_t>(t.hour * 3600 + t.minute * 60 + t.second);
  uint64_t elapsed = machine.clock().now_ms() / 1000;
  return ((seconds + MS_PER_DAY / 1000 - elapsed % (MS_PER_DAY / 1000)) * 1000) % MS_PER_DAY;
}

}  // namespace

Bios::Bios(Machine& machine, FrontEnd front_end) : machine_(machine) {
  processor_ = std::make_unique<Processor>(host_processor_model());
  install_data_area();
  fixed_disks_ = std::make_unique<FixedDisks>(machine_);
  timer_ = std::make_unique<Timer>(machine_, boot_time_of_day_ms(machine_));
  speaker_ = std::make_unique<Speaker>(machine_);
  video_ = std::make_unique<Video>(machine_, *this);
  keyboard_ = std::make_unique<Keyboard>(machine_, *this, std::move(front_end.keys));
  display_ = std::move(front_end.display);
  dumper_ = std::move(front_end.recorder);
  timer_->set_clock_watch_hook([this] { wait_point(); });
  install_services();
  install_printer();
  install_memory();
  machine_.add_idle_hook([this] { wait_point(); });
  machine_.add_shutdown_hook([this] { at_exit(); });
}

Bios::~Bios() = default;

void Bios::install_data_area() {
  Memory& m = machine_.memory();
  auto field = [](uint16_t offset) { return FarPtr{bda::SEGMENT, offset}; };
  m.poke16(field(bda::MEMORY_SIZE_KB), 640);
  // Colour 80 x 25, one printer port, and the coprocessor when there is one.
  const bool coprocessor = processor_->model().coprocessor != Coprocessor::none;
  m.poke16(field(bda::EQUIPMENT), coprocessor ? 0x4023 : 0x4021);
  m.poke16(field(PRINTER_PORTS), LPT1_PORT);
  m.poke8(field(bda::PRINTER_TIMEOUTS), 20);
  m.poke16(field(bda::KEY_BUFFER_START), bda::KEY_BUFFER_DEFAULT);
  m.poke16(field(bda::KEY_BUFFER_END), bda::KEY_BUFFER_DEFAULT + 32);
  m.poke16(field(bda::KEY_HEAD), bda::KEY_BUFFER_DEFAULT);
  m.poke16(field(bda::KEY_TAIL), bda::KEY_BUFFER_DEFAULT);
  uint8_t hard_disks = 0;
  for (const auto& d : machine_.config().drives) {
    if (d.kind == DriveKind::fixed && d.letter >= 'C' &&
        d.letter != machine_.config().program_drive)
      ++hard_disks;
  }
  m.poke8(field(bda::HARD_DISK_COUNT), std::min<uint8_t>(hard_disks, 4));
  m.write_string(SYSTEM_ROM_TEXT, SYSTEM_BIOS_TEXT);
  m.poke16(VIDEO_ROM_TEXT, 0xAA55);  // an option ROM of 32 KiB
  m.poke8(VIDEO_ROM_TEXT + 2, 64);
  m.write_string(VIDEO_ROM_TEXT + 4, VIDEO_BIOS_TEXT);
}

void Bios::install_services() {
  auto install = [this](uint8_t number, FarPtr entry, NativeRoutine routine) {
    machine_.add_routine_at(entry, std::move(routine));
    machine_.set_vector(number, entry);
  };
  install(VIDEO_INTERRUPT, VIDEO_ENTRY, [this](Regs& r) {
    service_called();
    video_->service(r);
  });
  install(EQUIPMENT_INTERRUPT, EQUIPMENT_ENTRY, [this](Regs& r) {
    service_called();
    r.ax = machine_.memory().peek16(FarPtr{bda::SEGMENT, bda::EQUIPMENT});
  });
  install(MEMORY_SIZE_INTERRUPT, MEMORY_SIZE_ENTRY, [this](Regs& r) {
    service_called();
    r.ax = machine_.memory().peek16(FarPtr{bda::SEGMENT, bda::MEMORY_SIZE_KB});
  });
  install(KEYBOARD_INTERRUPT, KEYBOARD_ENTRY, [this](Regs& r) {
    uint8_t function = r.ah();
    if (function != 0x01 && function != 0x11) service_called();
    timer_->update();
    keyboard_->service(r);
  });
  install(TIME_INTERRUPT, TIME_ENTRY, [this](Regs& r) {
    service_called();
    timer_->service(r);
  });
  machine_.add_routine_at(RETURN_ONLY, [](Regs&) {});
  machine_.set_vector(CTRL_BREAK_INTERRUPT, RETURN_ONLY);
  machine_.set_vector(TIMER_HOOK_INTERRUPT, RETURN_ONLY);
  install(SYSTEM_INTERRUPT, SYSTEM_ENTRY, [this](Regs& r) {
    service_called();
    system_service(r);
  });
}

void Bios::install_printer() {
  const MachineConfig& config = machine_.config();
  std::vector<PrinterEvent> events;
  std::string error;
  if (!parse_printer_status_script(config.get("QIVO_LPT1_STATUS"), events, error))
    machine_.host().write_err("qivo: QIVO_LPT1_STATUS: " + error + "\n");
  printer_ = std::make_shared<Printer>(
      machine_, *this, make_printer_output(config.get("QIVO_LPT1"), machine_.shared_files()),
      std::move(events));
  machine_.add_routine_at(PRINTER_ENTRY, [this](Regs& r) {
    service_called();
    printer_->service(r);
  });
  machine_.set_vector(PRINTER_INTERRUPT, PRINTER_ENTRY);
  devices_.push_back({"PRN", printer_device(printer_)});
}

uint32_t Bios::configured_kb(const std::string& variable) {
  std::string text = machine_.config().get(variable);
  uint32_t kb = 0;
  if (!text.empty() && !parse_size_kb(text, kb)) {
    machine_.host().write_err("qivo: " + variable +
                              ": a size in KB expected (13000, 13000K, 16M), got '" + text + "'\n");
    return 0;
  }
  return kb;
}

namespace {

// EMMXXXX0: opening it is how programs find the manager.
class EmsDevice : public CharDevice {
 public:
  size_t read(uint8_t*, size_t) override { return 0; }
  size_t write(const uint8_t*, size_t size) override { return size; }
  uint16_t info() const override { return 0xC080; }
};

}  // namespace

void Bios::install_memory() {
  const uint32_t extended_kb = configured_kb("QIVO_EXTENDED");
  const uint32_t xms_kb = configured_kb("QIVO_XMS");
  const uint32_t ems_kb = configured_kb("QIVO_EMS");
  extended_ = std::make_unique<ExtendedMemory>(machine_, extended_kb,
                                               machine_.config().get("QIVO_EXTENDED_FILE"));
  // All three come out of the memory above 1 MiB that the CMOS reports.
  cmos_ = std::make_unique<Cmos>(machine_, extended_->size_kb() + xms_kb + ems_kb);
  if (xms_kb) xms_ = std::make_unique<XmsDriver>(machine_, xms_kb);
  if (uint32_t kb = ems_kb) {
    ems_ = std::make_unique<EmsManager>(machine_, kb);
    machine_.memory().write_string(FarPtr{EMS_ENTRY.segment, 0x0A}, EMS_DEVICE_NAME, false);
    machine_.add_routine_at(EMS_ENTRY, [this](Regs& r) {
      service_called();
      ems_->service(r);
    });
    machine_.set_vector(EMS_INTERRUPT, EMS_ENTRY);
    devices_.push_back({std::string(EMS_DEVICE_NAME), std::make_shared<EmsDevice>()});
  }
}

void Bios::system_service(Regs& r) {
  if (extended_->service(r)) return;
  if (r.ah() == 0x86) {
    // Wait CX:DX microseconds.
    uint64_t until = machine_.clock().now_ms() + ((uint64_t{r.cx} << 16 | r.dx) + 999) / 1000;
    while (machine_.clock().now_ms() < until) wait_point();
    r.carry = false;
    return;
  }
  r.carry = true;
  r.set_ah(0x86);  // function not supported
}

void Bios::service_called() {
  timer_->update();
}

uint64_t Bios::screen_generation() const {
  return changes_ + video_->vga().generation();
}

void Bios::screen_changed() {
  ++changes_;
  if (display_) display_->screen_changed();
}

void Bios::bell() {
  speaker_->bell();
}

void Bios::take_screen() {
  if (screen_taken_) return;
  screen_taken_ = true;
  for (auto& hook : screen_taken_hooks_) hook();
}

void Bios::add_screen_taken_hook(std::function<void()> hook) {
  screen_taken_hooks_.push_back(std::move(hook));
}

void Bios::give_back_screen() {
  if (!screen_taken_) return;
  screen_taken_ = false;
  for (auto& hook : screen_given_back_hooks_) hook();
  display_->screen_given_back();
}

void Bios::add_screen_given_back_hook(std::function<void()> hook) {
  screen_given_back_hooks_.push_back(std::move(hook));
}

void Bios::wait_point() {
  if (in_wait_point_) return;
  in_wait_point_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_wait_point_};

  // Once a program has waited for a key that cannot come, its time no longer
  // follows the host's: every wait from then on goes to the next tick at once.
  const bool nothing_to_come =
      starving_ || (keyboard_->source_used_up() && keyboard_->waits_for_key() &&
                    keyboard_->empty() && keyboard_->still_waits_for_key());
  timer_->wait_step(nothing_to_come);
  const bool waits_for_key = keyboard_->waits_for_key() && keyboard_->empty();
  const bool still_waits = waits_for_key && keyboard_->still_waits_for_key();
  bool typed = false;
  if (waits_for_key) {
    // What the program wrote before it waits must be seen.
    machine_.host().flush();
    if (!dumped_ || keyboard_->head() != dump_key_head_ || screen_generation() != dump_generation_)
      dump_screen();
    const uint64_t now = machine_.clock().now_ms();
    if (still_waits) typed = keyboard_->type_from_source(now);
    if (still_waits && !typed && keyboard_->source_used_up()) {
      if (!starving_) {
        starving_ = true;
        starving_since_ms_ = now;
      } else if (now - starving_since_ms_ > STARVING_LIMIT_MS) {
        keyboard_->wait_point_passed(false);
        keys_used_up();
      }
    }
  }
  keyboard_->wait_point_passed(waits_for_key && !typed);
  display_->present(*video_);
}

void Bios::dump_screen() {
  dumped_ = true;
  last_dump_was_stop_ = false;
  dump_generation_ = screen_generation();
  dump_key_head_ = keyboard_->head();
  if (!dumper_->enabled()) return;
  std::string error;
  if (dumper_->dump(*video_, error).empty() && !error.empty())
    machine_.host().write_err("qivo: QIVO_SCREEN: " + error + "\n");
}

void Bios::keys_used_up() {
  if (!dumped_ || screen_generation() != dump_generation_ || keyboard_->head() != dump_key_head_)
    dump_screen();
  last_dump_was_stop_ = true;
  display_->present(*video_);
  throw MachineStop{KEYS_USED_UP_EXIT_CODE,
                    "the key script is used up and the program waits for a key"};
}

void Bios::at_exit() {
  if (!(last_dump_was_stop_ && screen_generation() == dump_generation_)) dump_screen();
  display_->present(*video_);
  printer_->finish();
}

// --- typed services ---

void Bios::set_video_mode(uint8_t mode) {
  Regs r;
  r.set_al(mode);
  machine_.interrupt(VIDEO_INTERRUPT, r);
}

uint8_t Bios::video_mode() {
  Regs r;
  r.set_ah(video_service::GET_MODE);
  machine_.interrupt(VIDEO_INTERRUPT, r);
  return r.al();
}

void Bios::set_cursor(int x, int y) {
  Regs r;
  r.set_ah(video_service::SET_CURSOR);
  r.set_dl(static_cast<uint8_t>(x));
  r.set_dh(static_cast<uint8_t>(y));
  machine_.interrupt(VIDEO_INTERRUPT, r);
}

CursorPosition Bios::cursor() {
  Regs r;
  r.set_ah(video_service::GET_CURSOR);
  machine_.interrupt(VIDEO_INTERRUPT, r);
  return CursorPosition{r.dl(), r.dh()};
}

ScreenCell Bios::read_cell() {
  Regs r;
  r.set_ah(video_service::READ_CELL);
  machine_.interrupt(VIDEO_INTERRUPT, r);
  return ScreenCell{r.al(), r.ah()};
}

void Bios::write_cell(uint8_t character, uint8_t attribute, int count) {
  Regs r;
  r.set_ah(video_service::WRITE_CELLS);
  r.set_al(character);
  r.set_bl(attribute);
  r.cx = static_cast<uint16_t>(std::clamp(count, 0, 0xFFFF));
  machine_.interrupt(VIDEO_INTERRUPT, r);
}

void Bios::teletype(uint8_t character) {
  Regs r;
  r.set_ah(video_service::TELETYPE);
  r.set_al(character);
  machine_.interrupt(VIDEO_INTERRUPT, r);
}

void Bios::write_text(std::string_view bytes) {
  for (char c : bytes) teletype(static_cast<uint8_t>(c));
}

void Bios::scroll(bool up, int lines, uint8_t attribute, CellRect window) {
  Regs r;
  r.set_ah(up ? video_service::SCROLL_UP : video_service::SCROLL_DOWN);
  r.set_al(static_cast<uint8_t>(std::clamp(lines, 0, 255)));
  r.set_bh(attribute);
  r.set_ch(static_cast<uint8_t>(window.top));
  r.set_cl(static_cast<uint8_t>(window.left));
  r.set_dh(static_cast<uint8_t>(window.bottom));
  r.set_dl(static_cast<uint8_t>(window.right));
  machine_.interrupt(VIDEO_INTERRUPT, r);
}

uint16_t Bios::read_key() {
  Regs r;
  r.set_ah(keyboard_service::READ_KEY);
  machine_.interrupt(KEYBOARD_INTERRUPT, r);
  return r.ax;
}

std::optional<uint16_t> Bios::peek_key() {
  Regs r;
  r.set_ah(keyboard_service::PEEK_KEY);
  machine_.interrupt(KEYBOARD_INTERRUPT, r);
  if (r.zero) return std::nullopt;
  return r.ax;
}

uint8_t Bios::shift_state() {
  Regs r;
  r.set_ah(keyboard_service::SHIFT_STATE);
  machine_.interrupt(KEYBOARD_INTERRUPT, r);
  return r.al();
}

uint32_t Bios::tick_count() {
  Regs r;
  r.set_ah(time_service::READ_TICKS);
  machine_.interrupt(TIME_INTERRUPT, r);
  return static_cast<uint32_t>(r.cx) << 16 | r.dx;
}

std::unique_ptr<Bios> install_bios(Machine& machine, FrontEnd front_end) {
  return std::make_unique<Bios>(machine, std::move(front_end));
}

}  // namespace pc
