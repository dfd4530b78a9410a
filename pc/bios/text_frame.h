// The screen as the video BIOS hands it to whoever shows it: the cells of
// the active page (and of the graphics screen's cell image), and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
// The most rows a frame holds: the 30 cell rows of the graphics screen and a
// status row below them.
constexpr int MAX_FRAME_ROWS = 31;

// One screen of cells: character in the low byte, attribute in the high
// byte. A cell with a symbol shows that code point (one column) in the
// cell's colours instead of its character: a piece of a picture.
struct TextFrame {
  std::array<uint16_t, TEXT_COLUMNS * MAX_FRAME_ROWS> cells{};
  std::array<char32_t, TEXT_COLUMNS * MAX_FRAME_ROWS> symbols{};
  int rows = TEXT_ROWS;
  int cursor_x = 0;  // 0-based
  int cursor_y = 0;
  bool cursor_visible = true;
};

}  // namespace pc
