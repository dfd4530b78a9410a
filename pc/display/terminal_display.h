// The terminal as the machine's display and keyboard: the text screen drawn
// by TerminalRenderer, the graphics screen as an image or as symbols
// (terminal_graphics.h, what the terminal answers decides unless
// QIVO_TERMINAL_GRAPHICS does), a status row for what the screen hides, and
// terminal input typed into the BIOS key buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "pc/bios/keyboard.h"
#include "pc/display/display.h"
#include "pc/display/terminal.h"
#include "pc/display/terminal_graphics.h"

namespace pc {

class Console;
class Vga;

class TerminalDisplay : public Display {
 public:
  // The terminal becomes the screen only once a program takes the screen
  // (`console` says so); before that, output stays ordinary terminal output.
  TerminalDisplay(std::shared_ptr<TerminalSession> session, const Console& console,
                  AmbiguousWidth ambiguous, TerminalGraphics graphics,
                  TerminalCharset charset = TerminalCharset::utf8);
  void screen_changed() override { changed_ = true; }
  void present(const Video& video) override;
  void screen_given_back() override;

 private:
  void present_graphics(const Video& video);
  void present_picture(const Video& video);
  // Asks the terminal what it shows, once, when `auto` must decide.
  TerminalGraphics resolve_graphics();
  // Checks the terminal's size after it changed or the screen was entered;
  // false (with the notice shown) while 80 x 25 does not fit.
  bool check_room();
  // The status row: messages the screen hides, and how graphics are shown.
  std::string status_text(bool graphics) const;
  int terminal_rows() const;

  std::shared_ptr<TerminalSession> session_;
  const Console& console_;
  TerminalRenderer renderer_;
  TerminalGraphics graphics_;
  TerminalCharset charset_;
  AmbiguousWidth ambiguous_;
  TerminalAnswers answers_;
  bool asked_ = false;
  bool changed_ = true;
  bool was_graphics_ = false;
  bool room_ = true;      // the terminal holds the 80 x 25 screen
  int hidden_shown_ = 0;  // messages the status row last told of
  // The picture an image protocol last showed, and the status beside it.
  uint64_t picture_generation_ = 0;
  bool picture_shown_ = false;
  std::string picture_status_;
};

// Puts a status text into a frame: on a row of its own below the screen
// when the terminal has one, else over the right end of its last row.
void add_status_row(TextFrame& frame, std::string_view text, int terminal_rows);

// What a terminal too small for the 80 x 25 screen shows instead: the
// notice, broken into lines of the columns there are and cut to its rows.
std::string too_small_notice(int columns, int rows);

// Keys typed in the terminal. A lone Esc is told apart from the start of a
// key sequence by the pause after it.
class TerminalKeySource : public KeySource {
 public:
  explicit TerminalKeySource(std::shared_ptr<TerminalSession> session,
                             TerminalCharset charset = TerminalCharset::utf8)
      : session_(std::move(session)), decoder_(charset) {}
  std::optional<uint16_t> next_key(uint64_t now_ms) override;
  bool used_up() const override { return false; }

 private:
  std::shared_ptr<TerminalSession> session_;
  KeyDecoder decoder_;
  std::deque<uint16_t> keys_;
  uint64_t last_input_ms_ = 0;
};

}  // namespace pc
