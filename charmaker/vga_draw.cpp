/*
 * Draws on the planar VGA screen by programming the sequencer and graphics controller and then
 * writing bytes to video memory. Fills write whole bytes through the map mask, while bitmaps and
 * pixels go through a ColourWriter that changes only masked bits; bevel frames are built from
 * single pixels. Register state is shared: the writer relies on all four planes being enabled,
 * which a fill restores at its end, and fills rely on set/reset being off, which the writer's
 * destructor restores.
 */
#include "charmaker/vga_draw.h"

#include <algorithm>

#include "pc/machine/machine.h"

namespace charmaker {
namespace {

constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint8_t MAP_MASK = 2;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint8_t SET_RESET = 0;
constexpr uint8_t ENABLE_SET_RESET = 1;
constexpr uint8_t BIT_MASK = 8;
constexpr uint16_t VGA_SEGMENT = 0xA000;
constexpr int BYTES_PER_LINE = 80;
constexpr int LIGHT = 15, DARK = 8;

void graphics_register(pc::Machine& m, uint8_t index, uint8_t value) {
  m.out(GRAPHICS_INDEX, index);
  m.out(GRAPHICS_INDEX + 1, value);
}

void map_mask(pc::Machine& m, uint8_t planes) {
  m.out(SEQUENCER_INDEX, MAP_MASK);
  m.out(SEQUENCER_INDEX + 1, planes);
}

// The largest on-screen offset, 479 * 80 + 79 = 38399, fits the 16-bit offset.
pc::FarPtr screen_byte(int x_byte, int y) {
  return {VGA_SEGMENT, static_cast<uint16_t>(y * BYTES_PER_LINE + x_byte)};
}

// Set/reset on all planes: the written byte's bits pass through the mask
// and take the colour, the latches keep the other pixels.
class ColourWriter {
 public:
  ColourWriter(pc::Machine& m, int colour) : m_(m) {
    graphics_register(m_, SET_RESET, static_cast<uint8_t>(colour & 0x0F));
    graphics_register(m_, ENABLE_SET_RESET, 0x0F);
  }
  ~ColourWriter() {
    graphics_register(m_, BIT_MASK, 0xFF);
    graphics_register(m_, ENABLE_SET_RESET, 0);
  }
  ColourWriter(const ColourWriter&) = delete;
  ColourWriter& operator=(const ColourWriter&) = delete;

  void write(int x_byte, int y, uint8_t mask) {
    if (mask == 0) return;
    graphics_register(m_, BIT_MASK, mask);
    pc::FarPtr at = screen_byte(x_byte, y);
    // The read must come first: it loads the latches that supply the pixels outside the mask. The
    // value written back doesn't matter, since set/reset supplies the colour on every plane.
    uint8_t latch = m_.memory().peek8(at);
    m_.memory().poke8(at, latch);
  }

 private:
  pc::Machine& m_;
};

}  // namespace

void vga_fill_rows(pc::Machine& machine, int x, int y, int width, int height, int colour) {
  int first = std::max(x, 0) / 8;
  // Rounds outward to whole bytes: x 12 and width 10 give bytes 1 and 2, so pixels 8 to 23 are
  // filled.
  int last = std::min((x + width + 7) / 8, BYTES_PER_LINE);
  int bottom = std::min(y + height, VGA_HEIGHT);
  auto fill = [&](uint8_t planes, uint8_t value) {
    map_mask(machine, planes);
    for (int r = std::max(y, 0); r < bottom; ++r)
      for (int b = first; b < last; ++b) machine.memory().poke8(screen_byte(b, r), value);
  };
  graphics_register(machine, BIT_MASK, 0xFF);
  fill(0x0F, 0x00);
  // Planes missing from the colour keep the zeros of the first pass.
  if (colour != 0) fill(static_cast<uint8_t>(colour & 0x0F), 0xFF);
  map_mask(machine, 0x0F);
}

void vga_draw_bitmap(pc::Machine& machine, int x, int y, std::span<const uint8_t> bitmap,
                     int row_bytes, int width, int height, int colour) {
  if (x < 0 || y < 0 || row_bytes <= 0) return;
  ColourWriter writer(machine, colour);
  int shift = x % 8;
  int bytes = std::min((width + 7) / 8, row_bytes);
  for (int r = 0; r < height && y + r < VGA_HEIGHT; ++r) {
    std::size_t row = static_cast<std::size_t>(r) * row_bytes;
    if (row + bytes > bitmap.size()) break;
    for (int b = 0; b < bytes; ++b) {
      uint8_t source = bitmap[row + b];
      int last_bits = width - 8 * b;  // bits of this byte inside the width
      // Drops padding bits: with width 12 the second byte has 4 bits left and is masked with 0xF0.
      if (last_bits < 8) source &= static_cast<uint8_t>(0xFF << (8 - last_bits));
      int column = x / 8 + b;
      if (column < BYTES_PER_LINE)
        writer.write(column, y + r, static_cast<uint8_t>(source >> shift));
      // An unaligned byte spills into the next column: at x 13 the shift is 5, so 0xFF becomes
      // 0x07 here and 0xF8 there. The column checks stop it wrapping onto the next scan line.
      if (shift != 0 && column + 1 < BYTES_PER_LINE)
        writer.write(column + 1, y + r, static_cast<uint8_t>(source << (8 - shift)));
    }
  }
}

void vga_pixel(pc::Machine& machine, int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= VGA_WIDTH || y >= VGA_HEIGHT) return;
  ColourWriter writer(machine, colour);
  writer.write(x / 8, y, static_cast<uint8_t>(0x80 >> (x % 8)));
}

void vga_bevel_frame(pc::Machine& machine, int x, int y, int width, int height, bool sunken) {
  int upper = sunken ? DARK : LIGHT;
  int lower = sunken ? LIGHT : DARK;
  // Running from -1 to width includes the corners, so both top corners take the upper colour and
  // both bottom ones the lower.
  for (int i = -1; i <= width; ++i) {
    vga_pixel(machine, x + i, y - 1, upper);
    vga_pixel(machine, x + i, y + height, lower);
  }
  for (int j = 0; j < height; ++j) {
    vga_pixel(machine, x - 1, y + j, upper);
    vga_pixel(machine, x + width, y + j, lower);
  }
}

}  // namespace charmaker
