// The 8 x 16 font of the machine's video BIOS: what text in graphics mode is
// drawn with, and what interrupt 10h function 1130h points programs at.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int FONT_HEIGHT = 16;

// The glyph of a character: one byte per pixel row, the leftmost pixel in
// the most significant bit.
const std::array<uint8_t, FONT_HEIGHT>& font8x16_glyph(uint8_t character);

}  // namespace pc
