// What shows the screen to the user. The BIOS tells the display when the
// screen changed and, at every wait of a program, to show it; the display
// reads what it needs from the video state. `none` shows nothing (tests
// read cells and planes, and screen dumps record them); a terminal display
// that draws the text screen in the user's terminal plugs in here.
#pragma once

#include <memory>
#include <string>

namespace pc {

class Video;
class HostIo;
struct MachineConfig;

class Display {
 public:
  virtual ~Display() = default;
  // Cells, cursor, mode or planes changed since the last present.
  virtual void screen_changed() = 0;
  // The program waits: bring the user's view up to date.
  virtual void present(const Video& video) = 0;
  // The program that took the screen has ended: console output is ordinary
  // output again, and the user's view goes back to it.
  virtual void screen_given_back() {}
};

class NoDisplay : public Display {
 public:
  void screen_changed() override {}
  void present(const Video&) override {}
};

class Console;
class TerminalSession;

// QIVO_DISPLAY: "terminal" (the default when standard input and output are
// a terminal) or "none".
bool wants_terminal_display(const MachineConfig& config, const HostIo& host);
// The terminal display when a terminal session is given, else none.
std::unique_ptr<Display> make_display(const MachineConfig& config, const Console& console,
                                      std::shared_ptr<TerminalSession> terminal);

}  // namespace pc
