// The user's terminal as the machine's screen and keyboard: the 80 x 25 text
// screen drawn with ANSI sequences (16 colours, GB2312 shown as UTF-8 with
// every double-byte character in exactly two columns, only changed cells
// redrawn) and terminal input turned into BIOS key words.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/text_frame.h"
#include "pc/host/terminal_session.h"

namespace pc {

// How the terminal draws characters of ambiguous East Asian width (box
// drawing, Greek, circled digits ...): one column in most Western set-ups,
// two in CJK ones.
enum class AmbiguousWidth { narrow, wide };

// Turns frames into terminal output, redrawing only what changed.
class TerminalRenderer {
 public:
  explicit TerminalRenderer(AmbiguousWidth ambiguous = AmbiguousWidth::narrow)
      : ambiguous_(ambiguous) {}

  // The bytes that bring the terminal from the last frame to this one.
  std::string render(const TextFrame& frame);
  // The next render draws everything (after the terminal was disturbed).
  void invalidate() { have_last_ = false; }

 private:
  struct Unit {
    int x;
    int width;  // cells: 1 or 2
  };
  std::vector<Unit> units_of_row(const TextFrame& frame, int y) const;
  void emit_unit(std::string& out, const TextFrame& frame, int x, int y, int width);
  void move_to(std::string& out, int x, int y);
  void set_attribute(std::string& out, uint8_t attribute);

  AmbiguousWidth ambiguous_;
  TextFrame last_{};
  bool have_last_ = false;
  int term_x_ = -1, term_y_ = -1;
  int term_attr_ = -1;
  bool term_cursor_visible_ = true;
};

// The UTF-8 text of one screen unit and how many terminal columns it takes
// when drawn: a double-byte GB2312 character is completed to two columns.
std::string text_of_double_byte(uint8_t lead, uint8_t trail, AmbiguousWidth ambiguous);
std::string text_of_single_byte(uint8_t byte);

// Terminal input bytes to BIOS key words (scan code high, character low).
// Typed UTF-8 Chinese becomes the two GB2312 bytes of the character as two
// words, as a resident Chinese input method would deliver them.
class KeyDecoder {
 public:
  // Feeds bytes; complete keys are appended to `keys`.
  void feed(std::string_view bytes, std::vector<uint16_t>& keys);
  // A lone Esc (or an unfinished sequence) that waited long enough is a key.
  void flush(std::vector<uint16_t>& keys);
  bool pending() const { return !buffer_.empty(); }

 private:
  // Decodes from the start of the buffer; returns bytes used, 0 when more
  // bytes are needed.
  size_t decode(std::vector<uint16_t>& keys, bool final);
  std::string buffer_;
};

}  // namespace pc
