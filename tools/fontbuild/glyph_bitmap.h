// A glyph as the builders hold it: width x height pixels, rows of
// (width + 7) / 8 bytes, the most significant bit leftmost.
#pragma once

#include <cstdint>
#include <vector>

namespace fontbuild {

struct GlyphBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  GlyphBitmap() = default;
  GlyphBitmap(int w, int h) : width(w), height(h), bits(static_cast<size_t>(stride() * h)) {}
  int stride() const { return (width + 7) / 8; }
  bool empty() const { return width == 0; }
  bool get(int x, int y) const {
    return (bits[static_cast<size_t>(y * stride() + x / 8)] >> (7 - x % 8)) & 1;
  }
  void set(int x, int y) {
    bits[static_cast<size_t>(y * stride() + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
};

}  // namespace fontbuild
