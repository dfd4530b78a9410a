// The character maker's drawing on the 640 x 480 16-colour screen (mode
// 12h, 80 bytes a scan line, one bit a pixel and plane): filled rows, a
// glyph bitmap in one colour, single pixels and bevel frames.
#pragma once

#include <cstdint>
#include <span>

namespace pc {
class Machine;
}  // namespace pc

namespace charmaker {

inline constexpr int VGA_WIDTH = 640;
inline constexpr int VGA_HEIGHT = 480;

// Clears the rectangle on every plane (whole bytes: x and width are taken
// in steps of 8 pixels), then sets it in `colour` when that is not 0.
void vga_fill_rows(pc::Machine& machine, int x, int y, int width, int height, int colour);
// Each set bit of the bitmap (rows of row_bytes, most significant bit
// leftmost) becomes a pixel of `colour` at (x, y) on; unset bits leave the
// screen as it is. Clipped at the right and bottom edges.
void vga_draw_bitmap(pc::Machine& machine, int x, int y, std::span<const uint8_t> bitmap,
                     int row_bytes, int width, int height, int colour);
void vga_pixel(pc::Machine& machine, int x, int y, int colour);
// A one-pixel frame just around the rectangle: light above and left, dark
// below and right; the other way round when sunken.
void vga_bevel_frame(pc::Machine& machine, int x, int y, int width, int height, bool sunken);

}  // namespace charmaker
