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
  // Waits up to `timeout_ms` for the terminal to send something, then reads
  // what it has (for answers to queries).
  std::string read_waiting(int timeout_ms);
  // Bytes read too early (typed while answers were awaited) come first at
  // the next read.
  void unread(std::string bytes) { unread_ = std::move(bytes) + unread_; }
  // The terminal's size, for telling the user when 80 x 25 does not fit.
  bool size(int& columns, int& rows) const;
  // The text area in pixels, where the terminal tells it (0 when not).
  void pixel_size(int& width, int& height) const;
  // Messages on standard error that the full screen hides: written while it
  // was shown (kept, and printed once the terminal is given back) or just
  // before it came up.
  static int hidden_messages();
  // True once after the terminal changed its size (SIGWINCH) while the
  // alternate screen was shown.
  bool take_resize();
  // While the screen cannot be shown (the terminal is too small), what the
  // user types waits: a key pressed at a notice must not act on a screen
  // nobody sees.
  void hold_input(bool held) { input_held_ = held; }
  bool input_held() const { return input_held_; }

 private:
  bool input_held_ = false;
  std::string unread_;
};

// Standard error while the full screen is shown: the message is kept, to be
// printed once the terminal is given back (true), instead of being drawn
// into the screen where the next redraw wipes it. False when it should be
// written now.
bool keep_hidden_message(std::string_view bytes);
// Gives a line-mode program the terminal as it was (echo, line editing)
// after the prompt read keys in raw mode; nothing while the screen is shown.
void give_back_line_input();
// A message written to the terminal's standard error before the screen came
// up: the screen will cover it.
void note_message_before_screen();

}  // namespace pc
