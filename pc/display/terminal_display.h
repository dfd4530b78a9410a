// The terminal as the machine's display and keyboard: the text screen drawn
// by TerminalRenderer, the graphics screen as sixel graphics where asked for
// (or its text cells with a notice where the terminal cannot show it), and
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

namespace pc {

class Console;
class Vga;

enum class TerminalGraphics { text, sixel };

class TerminalDisplay : public Display {
 public:
  // The terminal becomes the screen only once a program takes the screen
  // (`console` says so); before that, output stays ordinary terminal output.
  TerminalDisplay(std::shared_ptr<TerminalSession> session, const Console& console,
                  AmbiguousWidth ambiguous, TerminalGraphics graphics);
  void screen_changed() override { changed_ = true; }
  void present(const Video& video) override;
  void screen_given_back() override;

 private:
  void present_graphics(const Video& video);
  // Checks the terminal's size after it changed or the screen was entered;
  // false (with the notice shown) while 80 x 25 does not fit.
  bool check_room();

  std::shared_ptr<TerminalSession> session_;
  const Console& console_;
  TerminalRenderer renderer_;
  TerminalGraphics graphics_;
  bool changed_ = true;
  bool was_graphics_ = false;
  bool notice_shown_ = false;
  bool room_ = true;  // the terminal holds the 80 x 25 screen
};

// What a terminal too small for the 80 x 25 screen shows instead: the
// notice, broken into lines of the columns there are and cut to its rows.
std::string too_small_notice(int columns, int rows);

// Keys typed in the terminal. A lone Esc is told apart from the start of a
// key sequence by the pause after it.
class TerminalKeySource : public KeySource {
 public:
  explicit TerminalKeySource(std::shared_ptr<TerminalSession> session)
      : session_(std::move(session)) {}
  std::optional<uint16_t> next_key(uint64_t now_ms) override;
  bool used_up() const override { return false; }

 private:
  std::shared_ptr<TerminalSession> session_;
  KeyDecoder decoder_;
  std::deque<uint16_t> keys_;
  uint64_t last_input_ms_ = 0;
};

// The displayed 640 x 480 picture of the VGA as a sixel image.
std::string encode_sixel(const Vga& vga, int width = 640, int height = 480);

}  // namespace pc
