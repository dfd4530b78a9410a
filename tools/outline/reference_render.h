// FreeType's own rendering of a glyph, placed in the same em square the
// builders map into the libraries' unit squares: the yardstick the tests
// hold the service's filled outlines against.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/outline/outline_source.h"

namespace outline_build {

// One byte per pixel, 1 = ink (FreeType's anti-aliased coverage of at least
// a half), rows top to bottom.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;
  bool at(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)] != 0; }
};

PixelImage freetype_render(const Face& face, char32_t code, int width, int height);
// The ink FreeType draws outside the width x height cell, where a library
// made by the same mapping would lose it (at most `margin` pixels out).
long ink_outside(const Face& face, char32_t code, int width, int height, int margin);

// The pixels of a 1-bit bitmap (most significant bit leftmost).
PixelImage from_bitmap(const std::vector<uint8_t>& bits, int row_bytes, int width, int height);

struct InkDifference {
  long differing = 0;  // pixels set in one image only
  long pixels = 0;     // pixels compared
  long ink = 0;        // ink pixels of the reference
  double of_pixels() const {
    return pixels ? 100.0 * static_cast<double>(differing) / static_cast<double>(pixels) : 0;
  }
  double of_ink() const {
    return ink ? 100.0 * static_cast<double>(differing) / static_cast<double>(ink) : 0;
  }
};
InkDifference compare(const PixelImage& reference, const PixelImage& ours);

// Writes the two images side by side as a PNG (reference left).
bool write_side_by_side_png(const char* path, const PixelImage& left, const PixelImage& right);

}  // namespace outline_build
