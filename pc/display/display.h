// What shows the screen to the user. The BIOS tells the display when the
// screen changed and, at every wait of a program, to show it; the display
// reads what it needs from the video state (the interfaces are the BIOS's,
// pc/bios/display_port.h). `none` shows nothing (tests read cells and
// planes, and screen dumps record them); a terminal display that draws the
// text screen in the user's terminal plugs in here.
#pragma once

#include <memory>
#include <string>

#include "pc/bios/display_port.h"

namespace pc {

class Console;
class HostFiles;
class HostIo;
class TerminalSession;
struct MachineConfig;

// QIVO_DISPLAY: "terminal" (the default when standard input and output are
// a terminal) or "none".
bool wants_terminal_display(const MachineConfig& config, const HostIo& host);
// The terminal display when a terminal session is given, else none.
std::unique_ptr<Display> make_display(const MachineConfig& config, const Console& console,
                                      std::shared_ptr<TerminalSession> terminal);
// The keys, the display and the screen dumps the settings ask for: the
// user's terminal when there is one (unless a key script or QIVO_DISPLAY
// says otherwise), dumps into QIVO_SCREEN.
FrontEnd make_front_end(const MachineConfig& config, HostIo& host, const Console& console,
                        std::shared_ptr<HostFiles> files);

}  // namespace pc
