// What every screen of QIVOINFO shares: the main window it draws in, its
// colours, and the way it takes a key.
#pragma once

#include <cstdint>

namespace qivo {
class Console;
}

namespace calendar {

// The main window: draw_box(7, 9, 66, 13), the current box of every screen.
inline constexpr int WINDOW_X = 7;
inline constexpr int WINDOW_Y = 9;
inline constexpr int WINDOW_COLUMNS = 66;
inline constexpr int WINDOW_ROWS = 13;

// Attributes: background in the high nibble, foreground in the low one.
inline constexpr std::uint8_t YELLOW_ON_BLUE = 0x1E;
inline constexpr std::uint8_t WHITE_ON_BLUE = 0x1F;
inline constexpr std::uint8_t LIGHT_GREEN_ON_BLUE = 0x1A;
inline constexpr std::uint8_t LIGHT_CYAN_ON_BLUE = 0x1B;
inline constexpr std::uint8_t YELLOW_ON_RED = 0x4E;
inline constexpr std::uint8_t YELLOW_ON_CYAN = 0x3E;
inline constexpr std::uint8_t WHITE_ON_CYAN = 0x3F;

// Empties the key buffer, waits for a key, takes it and empties the buffer
// again, so that keys typed ahead while a screen was drawn are dropped.
std::uint16_t take_key(qivo::Console& con);

}  // namespace calendar
