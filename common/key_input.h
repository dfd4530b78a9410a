// Keys and answers of the command-line tools. A key comes from the keyboard
// (interrupt 16h: a key script, the terminal) while it has keys to give,
// otherwise from standard input as DOS reads it, which is what a user at a
// shell types or a file that stands for the keyboard.
#pragma once

#include <string>

namespace pc {
class Machine;
}

namespace qivo {

class KeyInput {
 public:
  explicit KeyInput(pc::Machine& machine) : machine_(machine) {}
  // One key without echo, or -1 when no key will come. A line end typed at a
  // shell (CR LF or LF) is one Enter.
  int read_key();
  // One answer up to Enter, without it, at most LINE_EXPANDED_MAX bytes;
  // typed keys are echoed as DOS echoes a line. False when no key came and
  // none will.
  bool read_line(std::string& line);
  std::string read_line();

 private:
  bool keyboard_has_keys();
  int read_standard_input();
  pc::Machine& machine_;
  bool skip_line_feed_ = false;
};

}  // namespace qivo
