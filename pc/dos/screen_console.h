// The DOS console once a program has taken the screen: output goes through
// the BIOS teletype (tabs expanded as DOS expands them), input is a line
// typed with the BIOS keys and edited as DOS edits it (backspace over whole
// double-byte characters, Ctrl+C or Ctrl+Break drop the line).
#pragma once

namespace pc {

class Bios;
class Console;

// From the BIOS's take_screen on, `console` writes into and reads from the
// screen of `bios`; from its give_back_screen on, the host's streams again.
void connect_console_to_screen(Console& console, Bios& bios);

}  // namespace pc
