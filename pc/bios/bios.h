// The BIOS of the machine: the data area, the interrupt services and the
// devices behind them (video and VGA, keyboard, timer, speaker, printer,
// memory beyond 1 MiB, CMOS), the screen dumps and the display.
//
// `Bios` is also the typed facade that programs call (set the cursor, read
// a cell, read a key, read the tick count): each call goes through the
// interrupt, so whatever hooks the interrupt sees it, as on the PC.
//
// Waiting. Programs wait by polling, and the machine lets time pass and keys
// arrive only while they do; see wait_point().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/bios/display_port.h"
#include "pc/bios/video.h"

namespace pc {

class CharDevice;
class Cmos;
class EmsManager;
class FixedDisks;
class Processor;
class ExtendedMemory;
class Keyboard;
class Machine;
class Printer;
class Speaker;
class Timer;
class XmsDriver;

struct NamedDevice {
  std::string name;
  std::shared_ptr<CharDevice> device;
};

// The exit status of a program stopped because the key script is used up
// while it waits for another key.
constexpr int KEYS_USED_UP_EXIT_CODE = 124;

class Bios {
 public:
  Bios(Machine& machine, FrontEnd front_end);
  ~Bios();
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;

  Video& video() { return *video_; }
  Keyboard& keyboard() { return *keyboard_; }
  Timer& timer() { return *timer_; }
  Speaker& speaker() { return *speaker_; }
  Printer& printer() { return *printer_; }
  // nullptr when not configured.
  XmsDriver* xms() { return xms_.get(); }
  EmsManager* ems() { return ems_.get(); }
  Cmos& cmos() { return *cmos_; }
  Processor& processor() { return *processor_; }
  FixedDisks& fixed_disks() { return *fixed_disks_; }

  // --- typed services (coordinates 0-based; page 0) ---
  void set_video_mode(uint8_t mode);
  uint8_t video_mode();
  void set_cursor(int x, int y);
  CursorPosition cursor();
  ScreenCell read_cell();                                                // at the cursor
  void write_cell(uint8_t character, uint8_t attribute, int count = 1);  // cursor stays
  void teletype(uint8_t character);
  void write_text(std::string_view bytes);  // teletype, byte by byte
  void scroll(bool up, int lines, uint8_t attribute, CellRect window);
  uint16_t read_key();                 // waits
  std::optional<uint16_t> peek_key();  // the waiting word, left in the buffer
  uint8_t shift_state();
  uint32_t tick_count();

  // --- the machine's side ---
  // One turn of a program's wait loop. The virtual clock moves on to the
  // next tick (the host clock gets a short rest), the tick count is brought
  // up to date, and if the program has looked at an empty key buffer since
  // the turn before it waits for a key: the screen is dumped when it changed
  // (or a key was taken) since the last dump, and, from the second turn of
  // such a wait on, the key source may type.
  // Called by Machine::idle(), by the blocking key services, by a program
  // that reads the same tick count twice in a row, and by a run of peeks at
  // an empty key buffer.
  void wait_point();
  // A printer status that is not ready is a wait as well.
  void printer_waited() { wait_point(); }

  // The program took the screen (set a mode, wrote through the video
  // services): the hooks run once, so that DOS console output goes into
  // the screen from then on.
  void take_screen();
  void add_screen_taken_hook(std::function<void()> hook);
  // The character devices of the BIOS (the printer port, the expanded
  // memory manager's device) that DOS offers under their names.
  const std::vector<NamedDevice>& character_devices() const { return devices_; }
  // A child program that took the screen has ended, its parent never took
  // it: the hooks of add_screen_given_back_hook run (DOS console output goes
  // to the host's standard output again, as before the child), and the
  // display gives the user's terminal back.
  void give_back_screen();
  void add_screen_given_back_hook(std::function<void()> hook);
  bool screen_taken() const { return screen_taken_; }
  void screen_changed();
  void bell();
  // Writes a dump into QIVO_SCREEN now (nothing when it is not set).
  void dump_screen();
  // Stops every program: the key script is used up and a program waits.
  [[noreturn]] void keys_used_up();

 private:
  void install_data_area();
  void install_services();
  void install_printer();
  void install_memory();
  void system_service(Regs& r);
  uint32_t configured_kb(const std::string& variable);
  void service_called();
  uint64_t screen_generation() const;
  void at_exit();

  Machine& machine_;
  std::unique_ptr<Timer> timer_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<Keyboard> keyboard_;
  std::shared_ptr<Printer> printer_;
  std::unique_ptr<ExtendedMemory> extended_;
  std::unique_ptr<XmsDriver> xms_;
  std::unique_ptr<EmsManager> ems_;
  std::unique_ptr<Cmos> cmos_;
  std::unique_ptr<Processor> processor_;
  std::unique_ptr<FixedDisks> fixed_disks_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<ScreenRecorder> dumper_;

  bool screen_taken_ = false;
  bool in_wait_point_ = false;
  uint64_t changes_ = 0;
  // What the last dump showed: the screen's state and the key buffer head.
  bool dumped_ = false;
  bool last_dump_was_stop_ = false;
  uint64_t dump_generation_ = 0;
  uint16_t dump_key_head_ = 0;
  // Set once the key script is used up and the program still polls.
  bool starving_ = false;
  uint64_t starving_since_ms_ = 0;
  std::vector<std::function<void()>> screen_taken_hooks_;
  std::vector<std::function<void()>> screen_given_back_hooks_;
  std::vector<NamedDevice> devices_;
};

// Sets up the BIOS data area, installs the BIOS services and devices into a
// freshly booted machine and returns them.
std::unique_ptr<Bios> install_bios(Machine& machine, FrontEnd front_end);

}  // namespace pc
