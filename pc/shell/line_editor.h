// The command prompt's line editing, as DOSKEY gave it: keys move through
// the line (Left, Right, Home, End), Backspace and Del take a character
// away, Ins switches between inserting and overtyping, Up and Down bring
// back earlier lines, F3 the rest of the last one, Esc clears the line.
// A GB2312 character is two bytes and two columns, and the cursor never
// stops between them. The editor only tells what to echo: backspaces move
// the cursor left, so the same echo works in a terminal and on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class LineEditor {
 public:
  enum class Result { editing, done, cancelled, end_of_input };

  explicit LineEditor(size_t limit = 127) : limit_(limit) {}

  // Starts a new line (the history stays).
  void begin();
  // One BIOS key word; what to write to the console comes back in `echo`.
  Result feed(uint16_t key, std::string& echo);
  // The line (GB2312 bytes) once done.
  const std::string& line() const { return line_; }
  size_t cursor() const { return cursor_; }

 private:
  size_t char_length_at(size_t at) const;
  size_t char_length_before(size_t at) const;
  void insert(std::string_view bytes, std::string& echo);
  void erase_at(size_t at, size_t length, std::string& echo);
  void replace_line(const std::string& text, std::string& echo);
  void remember(const std::string& text);

  size_t limit_;
  std::string line_;
  size_t cursor_ = 0;
  bool overtype_ = false;
  std::string pending_lead_;  // the first byte of a GB2312 character typed
  std::vector<std::string> history_;
  size_t recalled_ = 0;  // index into history_; history_.size() = the new line
};

}  // namespace pc
