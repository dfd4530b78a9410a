// The 640 x 480 graphics screen in a terminal: as an image where the
// terminal shows images (sixel, the kitty and iTerm2 image protocols), else
// as Unicode block or braille symbols, one cell for each 8 x 16 pixels of the
// screen, with the text the program wrote shown as text. chafa turns the
// pixels into either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/display/terminal.h"

namespace pc {

class Video;
class Vga;

// QIVO_TERMINAL_GRAPHICS: `auto` asks the terminal; the others force a way.
enum class TerminalGraphics { automatic, text, blocks, braille, sixel, kitty, iterm };

std::optional<TerminalGraphics> terminal_graphics_of(std::string_view setting);
std::string_view name_of(TerminalGraphics graphics);
bool shows_pixels(TerminalGraphics graphics);  // an image protocol

// What the terminal said about itself.
struct TerminalAnswers {
  bool primary_attributes = false;  // DA1 came: every answer that comes is in
  bool sixel = false;
  bool kitty = false;
  bool iterm = false;
  int width_px = 0, height_px = 0;  // the text area, when told
};

// The questions: kitty's graphics query, XTVERSION (iTerm2 and WezTerm name
// themselves), the text area in pixels, and DA1 last, which every terminal
// answers, so that its answer closes the round.
std::string_view terminal_queries();

// Takes the answers out of what the terminal sent (`input`); what is left in
// `input` is what the user typed meanwhile.
void take_terminal_answers(std::string& input, TerminalAnswers& answers);

// The best way the terminal has. A GB2312 terminal has no symbols: text.
TerminalGraphics choose_graphics(const TerminalAnswers& answers, TerminalCharset charset,
                                 AmbiguousWidth ambiguous);

// Where an image goes: the terminal's columns and rows, and its size in
// pixels (0 when unknown).
struct PictureArea {
  int columns = TEXT_COLUMNS, rows = TEXT_ROWS;
  int width_px = 0, height_px = 0;
};

// The whole screen as an image of the given protocol, fitted into the area
// above its last row (kept for the status line, and so that the terminal
// never scrolls), at the top left, aspect kept.
std::string encode_picture(const Vga& vga, TerminalGraphics protocol, const PictureArea& area);

// The displayed 640 x 480 picture of the VGA as a sixel image, pixel for
// pixel in its 16 colours (for a terminal that holds it unscaled).
std::string encode_sixel(const Vga& vga, int width = 640, int height = 480);

// The graphics screen as cells: the cells holding text show it, every other
// cell the symbol that draws its 8 x 16 pixels in their two main colours.
// `rows` is how many of the 30 cell rows are shown.
void fill_symbol_frame(const Video& video, TerminalGraphics symbols, int rows, TextFrame& frame);

}  // namespace pc
