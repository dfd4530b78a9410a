/*
 * Draws rows of character and attribute words into the VGA planes and keeps in drawn_ a record of
 * what each cell shows. sync_row compares a row of cells with that record and draws the
 * differences, while move_rows shifts pixels and record together, so that a scroll needs little
 * new drawing. The record must agree with the planes: reset has to follow when they are cleared,
 * or unchanged cells would stay blank.
 */
#include "pc/bios/graphics_text.h"

#include "pc/bios/font8x16.h"
#include "pc/bios/vga.h"

namespace pc {
namespace {

constexpr int CELL_HEIGHT = 16;

uint32_t cell_offset(int x, int y, int pixel_row) {
  return static_cast<uint32_t>((y * CELL_HEIGHT + pixel_row) * VGA_BYTES_PER_LINE + x);
}

uint8_t foreground_of(uint8_t attribute) {
  return static_cast<uint8_t>(attribute & 0x0F);
}
uint8_t background_of(uint8_t attribute) {
  return static_cast<uint8_t>(attribute >> 4);
}

}  // namespace

GraphicsText::GraphicsText(Vga& vga, FontLoader load_hzk16)
    : vga_(vga), load_hzk16_(std::move(load_hzk16)) {}

const std::vector<uint8_t>& GraphicsText::hzk16() {
  if (!hzk16_loaded_) {
    // Set before the load, so a loader that gives no font is not asked again for each character.
    hzk16_loaded_ = true;
    if (load_hzk16_) hzk16_ = load_hzk16_();
  }
  return hzk16_;
}

void GraphicsText::reset(uint8_t attribute) {
  // Blanks count as drawn already, so sync_row skips them until a cell differs.
  for (auto& row : drawn_) row.fill(Drawn{1, ' ', 0, attribute});
}

bool GraphicsText::has_glyph(uint8_t lead, uint8_t trail) {
  // The range tests come first: they keep hzk16_offset from going below zero and plain text from
  // loading the font. The last test covers a short font: B0h A1h starts at (15 * 94 + 0) * 32 =
  // 45120 and needs 45152 bytes.
  return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE &&
         hzk16_offset(lead, trail) + HZK16_GLYPH_BYTES <= hzk16().size();
}

void GraphicsText::draw_single(int x, int y, uint8_t character, uint8_t attribute) {
  const auto& glyph = font8x16_glyph(character);
  for (int r = 0; r < CELL_HEIGHT; ++r) {
    vga_.draw_byte(cell_offset(x, y, r), glyph[static_cast<size_t>(r)], foreground_of(attribute),
                   background_of(attribute));
  }
}

void GraphicsText::draw_double(int x, int y, uint8_t lead, uint8_t trail, uint8_t attribute) {
  // No bounds check here; the caller must have asked has_glyph.
  const uint8_t* glyph = hzk16().data() + hzk16_offset(lead, trail);
  for (int r = 0; r < CELL_HEIGHT; ++r) {
    for (int half = 0; half < 2; ++half) {
      vga_.draw_byte(cell_offset(x + half, y, r), glyph[2 * r + half], foreground_of(attribute),
                     background_of(attribute));
    }
  }
}

void GraphicsText::sync_row(int y, std::span<const uint16_t> cells) {
  if (y < 0 || y >= GRAPHICS_TEXT_ROWS) return;
  auto& drawn = drawn_[static_cast<size_t>(y)];
  const int width = static_cast<int>(std::min<size_t>(cells.size(), GRAPHICS_TEXT_COLUMNS));
  auto character = [&cells](int x) { return static_cast<uint8_t>(cells[static_cast<size_t>(x)]); };
  auto attribute = [&cells](int x) {
    return static_cast<uint8_t>(cells[static_cast<size_t>(x)] >> 8);
  };
  for (int x = 0; x < width;) {
    const uint8_t c = character(x);
    // A lead byte in the last column has no partner and is drawn as a single byte.
    if (x + 1 < width && has_glyph(c, character(x + 1))) {
      // Both halves take the attribute of the first, as the console library
      // writes them.
      Drawn first{2, c, character(x + 1), attribute(x)};
      Drawn second{3, c, character(x + 1), attribute(x)};
      if (drawn[static_cast<size_t>(x)] != first || drawn[static_cast<size_t>(x + 1)] != second) {
        draw_double(x, y, c, character(x + 1), attribute(x));
        drawn[static_cast<size_t>(x)] = first;
        drawn[static_cast<size_t>(x + 1)] = second;
      }
      x += 2;
      continue;
    }
    Drawn single{1, c, 0, attribute(x)};
    if (drawn[static_cast<size_t>(x)] != single) {
      draw_single(x, y, c, attribute(x));
      drawn[static_cast<size_t>(x)] = single;
    }
    ++x;
  }
}

void GraphicsText::move_rows(int to_row, int from_row, int left, int right) {
  if (to_row < 0 || from_row < 0 || to_row >= GRAPHICS_TEXT_ROWS ||
      from_row >= GRAPHICS_TEXT_ROWS || left > right || left < 0 || right >= GRAPHICS_TEXT_COLUMNS)
    return;
  const uint32_t width = static_cast<uint32_t>(right - left + 1);
  for (int r = 0; r < CELL_HEIGHT; ++r)
    vga_.move_bytes(cell_offset(left, to_row, r), cell_offset(left, from_row, r), width);
  auto& to = drawn_[static_cast<size_t>(to_row)];
  const auto& from = drawn_[static_cast<size_t>(from_row)];
  for (int x = left; x <= right; ++x) to[static_cast<size_t>(x)] = from[static_cast<size_t>(x)];
  // A double-byte character cut by the window edge is no longer what was drawn.
  if (to[static_cast<size_t>(left)].kind == 3) to[static_cast<size_t>(left)].kind = 0;
  // Kind 0 equals no record that sync_row builds, so its next pass draws the cell again.
  if (to[static_cast<size_t>(right)].kind == 2) to[static_cast<size_t>(right)].kind = 0;
}

}  // namespace pc
