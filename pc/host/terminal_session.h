// The user's terminal as a host device: raw input, the alternate screen,
// unbuffered output and its size (pc/display draws on it).
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The controlling terminal in the states the machine needs, each taken only
// when first needed: raw input once a program reads keys from the terminal,
// the alternate screen once a program takes the screen. Everything is given
// back exactly as it was on destruction, at exit, on a terminating signal and
// on a crash, so a command-line tool that never takes the screen leaves its
// output in the user's scrollback as usual.
class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // True when standard input and output are a terminal.
  static bool available();
  // Raw input: keys arrive one by one, unechoed; Ctrl+C is a key.
  bool enable_raw_input();
  // The alternate screen, cleared.
  bool enter_screen();
  // Back to the normal screen and its scrollback; raw input stays.
  void leave_screen();
  bool on_screen() const;
  void write(std::string_view bytes);
  // Reads what the terminal has sent, without waiting.
  std::string read_available();
  // The terminal's size, for telling the user when 80 x 25 does not fit.
  bool size(int& columns, int& rows) const;
  // True once after the terminal changed its size (SIGWINCH) while the
  // alternate screen was shown.
  bool take_resize();
};

}  // namespace pc
