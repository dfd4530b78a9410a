/*
 * Changes one-bit-per-pixel glyph bitmaps in place, with the top bit of a byte as the leftmost
 * pixel. Each effect turns the width into a count n of whole bytes, limits the height to the
 * buffer and then works row by row. The direction of each row loop matters, because neighbouring
 * rows are read while others are already changed.
 */
#include "fontclient/glyph_effects.h"

#include <algorithm>
#include <array>
#include <vector>

namespace fontclient {
namespace {

// Bytes of a row that an effect works on, for a width in pixels.
int bytes_for(int width, const GlyphBuffer& buffer) {
  if (width <= 0) return 0;
  // Rounds up to whole bytes, so 8 pixels take 1 byte and 9 take 2.
  return std::min((width - 1) / 8 + 1, buffer.row_bytes);
}

bool bit(const uint8_t* row, int n, int x) {
  // Pixels beyond either side read as clear, so a stroke touching the edge still gets an outline
  // there.
  if (x < 0 || x >= 8 * n) return false;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

void clear_bit(uint8_t* row, int x) {
  row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
}

// Every pixel whose left neighbour is set becomes set; what leaves the n
// bytes at the right is lost.
void widen(uint8_t* row, int n) {
  uint8_t carry = 0;
  for (int k = 0; k < n; ++k) {
    uint8_t b = row[k];
    row[k] = static_cast<uint8_t>(b | (b >> 1) | (carry << 7));
    // Taken from the old byte, so a pixel spreads by one place only: 0x01 0x00 becomes 0x01 0x80.
    carry = b & 1;
  }
}

// `from` shifted right by `shift` pixels ORed into `into`, n bytes.
void or_shifted(uint8_t* into, const uint8_t* from, int n, int shift) {
  for (int x = 8 * n - 1; x >= shift; --x)
    if (bit(from, n, x - shift)) into[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// True clears an inside pixel, false keeps it as texture. Here c counts columns from the right end
// of the n bytes and i is the row: texture 4 keeps c = 3, i = 5, since the sum 8 is a multiple of
// 8.
bool texture_lets_go(int texture, int c, int i, int n, int canvas_height) {
  int sum = c + i;
  int diff = c - i;
  switch (texture) {
    case 0:
      return true;
    case 1:
      return (sum & 3) != 0 || (diff & 3) != 0;
    case 2:
      return n > 20 ? (c & 3) != 0 : (c & 1) != 0;
    case 3:
      return canvas_height >= 166 ? (i & 3) != 0 : (i & 1) != 0;
    case 4:
      return (sum & 7) != 0 && (diff & 7) != 0;
    case 5:
      return (sum & 2) != 0;
    case 6:
      return (diff & 2) != 0;
    case 7:
      return (sum & 3) != 0 && (diff & 3) != 0;
    case 8:
      return (sum & 1) != 0;
    default:
      return false;
  }
}

// Gives an AND mask for row k, counted from the bottom with the last row as 1, so zero bits are
// the pixels that get erased.
uint8_t pattern_byte(int pattern, int k, int n, int height) {
  static constexpr std::array<uint8_t, 4> DIAGONAL = {0x33, 0x66, 0xCC, 0x99};
  switch (pattern) {
    case 1:
      return (k & 1) ? 0x00 : (k & 2) ? 0x22 : 0x88;
    case 2:
      return n > 18 ? 0x22 : 0x55;
    case 3:
      if (height > 144) return k % 3 == 0 ? 0xFF : 0x00;
      return k % 2 == 0 ? 0xFF : 0x00;
    case 4:
      return (k & 2) ? 0x33 : 0xCC;
    case 5:
      return DIAGONAL[static_cast<std::size_t>(k % 4)];
    case 6:
      return DIAGONAL[static_cast<std::size_t>(3 - k % 4)];
    case 7:
      return (k & 2) ? 0x77 : 0xDD;
    case 8:
      return (k & 1) ? 0x55 : 0xAA;
    default:
      return 0xFF;
  }
}

}  // namespace

void bold_pass(GlyphBuffer buffer, int width, int height, int pass) {
  int n = bytes_for(width, buffer);
  height = std::min(height, buffer.rows());
  if (n == 0 || height <= 0) return;
  // The first pass thickens only runs one pixel high: a pixel is copied up when the row beneath it
  // is clear, so taller strokes stay as they are. Later passes spread everything one pixel right
  // and one up.
  if (pass == 1) {
    for (int r = 0; r + 1 < height; ++r) {
      uint8_t* row = buffer.row(r);
      const uint8_t* below = buffer.row(r + 1);
      const uint8_t* second = r + 2 < height ? buffer.row(r + 2) : nullptr;
      for (int k = 0; k < n; ++k)
        row[k] |= static_cast<uint8_t>(below[k] & ~(second ? second[k] : 0));
    }
  } else {
    widen(buffer.row(0), n);
    for (int r = 1; r < height; ++r) {
      widen(buffer.row(r), n);
      uint8_t* above = buffer.row(r - 1);
      const uint8_t* row = buffer.row(r);
      for (int k = 0; k < n; ++k) above[k] |= row[k];
    }
  }
  if (height < buffer.rows()) std::fill_n(buffer.row(height), n, uint8_t{0});
}

void hollow_with_shadow(GlyphBuffer buffer, int width, int height, int thickness, int texture) {
  if (thickness < 0 || thickness > MAX_SHADOW_THICKNESS || texture < 0 || texture > 8) return;
  int canvas_height = std::min(height + thickness, buffer.rows());
  int n = bytes_for(width + thickness, buffer);
  if (n == 0 || canvas_height <= 1) return;
  std::vector<uint8_t> below(static_cast<std::size_t>(n), 0);
  std::vector<uint8_t> original(static_cast<std::size_t>(n));
  // Going upwards keeps the rows above unchanged as the source of the shadow, which falls down and
  // to the right. The row beneath has already been altered, so its old pixels are kept in `below`.
  // Clearing follows the shadow, or shadow pixels would refill the hollowed strokes.
  for (int i = canvas_height - 1; i >= 1; --i) {
    uint8_t* row = buffer.row(i);
    std::copy_n(row, n, original.begin());
    for (int j = 1; j <= thickness && i - j >= 0; ++j) or_shifted(row, buffer.row(i - j), n, j);
    const uint8_t* above = buffer.row(i - 1);
    for (int x = 8 * n - 1; x >= 0; --x) {
      int c = 8 * n - 1 - x;
      bool inside = bit(original.data(), n, x) && bit(original.data(), n, x - 1) &&
                    bit(original.data(), n, x + 1) && bit(above, n, x) && bit(below.data(), n, x);
      if (inside && texture_lets_go(texture, c, i, n, canvas_height)) clear_bit(row, x);
    }
    below = original;
  }
}

void fill_pattern(GlyphBuffer buffer, int width, int height, int pattern) {
  if (pattern < 1 || pattern > 8) return;
  int n = bytes_for(width, buffer);
  height = std::min(height, buffer.rows());
  for (int r = 0; r < height; ++r) {
    uint8_t mask = pattern_byte(pattern, height - r, n, height);
    uint8_t* row = buffer.row(r);
    for (int k = 0; k < n; ++k) row[k] &= mask;
  }
}

}  // namespace fontclient
