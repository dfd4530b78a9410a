// Text in graphics mode: draws the cells of the BIOS's cell image into the
// VGA planes, 8 x 16 pixels per cell. Single bytes come from the built-in
// 8 x 16 font; a GB2312 character (two bytes of 0xA1 or more in adjacent
// cells, paired from the left of the row) comes from a 16 x 16 font in HZK16
// layout when one is configured, as a resident Chinese system draws it, and
// otherwise shows as its two single-byte glyphs. Only cells whose drawing
// changed are drawn again, so pixels a program drew elsewhere stay.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pc {

class Vga;

constexpr int GRAPHICS_TEXT_ROWS = 30;
constexpr int GRAPHICS_TEXT_COLUMNS = 80;
constexpr int HZK16_GLYPH_BYTES = 32;
constexpr size_t HZK16_FULL_SIZE = 94 * 94 * HZK16_GLYPH_BYTES;

// The offset of a GB2312 character's glyph in a file of HZK16 layout.
constexpr size_t hzk16_offset(uint8_t lead, uint8_t trail) {
  return (static_cast<size_t>(lead - 0xA1) * 94 + static_cast<size_t>(trail - 0xA1)) *
         HZK16_GLYPH_BYTES;
}

class GraphicsText {
 public:
  // Gives the 16 x 16 font, empty for none. The font (a quarter of a
  // megabyte) is read when the first Chinese character is drawn, not at
  // every start of a machine whose programs may never take the graphics
  // screen.
  using FontLoader = std::function<std::vector<uint8_t>()>;
  GraphicsText(Vga& vga, FontLoader load_hzk16);

  // The planes were cleared and the cell image holds blanks with `attribute`.
  void reset(uint8_t attribute);
  // Brings row y of the planes in step with the row's cells (80 words of
  // character and attribute).
  void sync_row(int y, std::span<const uint16_t> cells);
  // The picture of rows moved with the cells: moves the pixels of the
  // window and what is known to be drawn there.
  void move_rows(int to_row, int from_row, int left, int right);

 private:
  struct Drawn {
    uint8_t kind = 0;  // 0 unknown, 1 single byte, 2 double byte first half, 3 second half
    uint8_t first = 0, second = 0, attribute = 0;
    bool operator==(const Drawn&) const = default;
  };
  void draw_single(int x, int y, uint8_t character, uint8_t attribute);
  void draw_double(int x, int y, uint8_t lead, uint8_t trail, uint8_t attribute);
  bool has_glyph(uint8_t lead, uint8_t trail);
  const std::vector<uint8_t>& hzk16();

  Vga& vga_;
  FontLoader load_hzk16_;
  bool hzk16_loaded_ = false;
  std::vector<uint8_t> hzk16_;
  std::array<std::array<Drawn, GRAPHICS_TEXT_COLUMNS>, GRAPHICS_TEXT_ROWS> drawn_{};
};

}  // namespace pc
