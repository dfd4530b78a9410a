// The text screen as the video BIOS hands it to whoever shows it: the cells
// of the active page and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;

// One text screen: character in the low byte, attribute in the high byte.
struct TextFrame {
  std::array<uint16_t, TEXT_COLUMNS * TEXT_ROWS> cells{};
  int cursor_x = 0;  // 0-based
  int cursor_y = 0;
  bool cursor_visible = true;
};

}  // namespace pc
