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

// How the terminal takes text: UTF-8, or GB2312 as it stands (a terminal of
// a GB2312 locale).
enum class TerminalCharset { utf8, gb2312 };

// How the terminal draws characters of ambiguous East Asian width (box
// drawing, Greek, circled digits ...): one column in most Western set-ups,
// two in CJK ones.
enum class AmbiguousWidth { narrow, wide };

// Turns frames into terminal output, redrawing only what changed.
class TerminalRenderer {
 public:
  explicit TerminalRenderer(AmbiguousWidth ambiguous = AmbiguousWidth::narrow,
                            TerminalCharset charset = TerminalCharset::utf8)
      : ambiguous_(ambiguous), charset_(charset) {}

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
  TerminalCharset charset_;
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
// The same for a terminal that takes GB2312 (the pair as it is; single
// bytes GB2312 lacks become ASCII look-alikes).
std::string gb2312_text_of_single_byte(uint8_t byte);
std::string utf8_of_code_point(char32_t code_point);
// Line-mode output for a terminal that draws characters of ambiguous width
// in one column: every character of the UTF-8 text that came from a
// double-byte GB2312 one (all but ASCII) and is not wide already is
// completed to two columns, as the full screen completes it.
std::string pad_to_double_width(std::string_view utf8);

// Terminal input bytes to BIOS key words (scan code high, character low).
// Typed UTF-8 Chinese becomes the two GB2312 bytes of the character as two
// words, as a resident Chinese input method would deliver them.
class KeyDecoder {
 public:
  explicit KeyDecoder(TerminalCharset charset = TerminalCharset::utf8) : charset_(charset) {}
  // Feeds bytes; complete keys are appended to `keys`.
  void feed(std::string_view bytes, std::vector<uint16_t>& keys);
  // A lone Esc (or an unfinished sequence) that waited long enough is a key.
  void flush(std::vector<uint16_t>& keys);
  bool pending() const { return !buffer_.empty(); }

 private:
  // Decodes from the start of the buffer; returns bytes used, 0 when more
  // bytes are needed.
  size_t decode(std::vector<uint16_t>& keys, bool final);
  TerminalCharset charset_;
  std::string buffer_;
};

}  // namespace pc
