// The picture the viewer draws the glyphs into, and its PNG form.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphview {

// How the PNG of a page is compressed. A page of glyphs is long runs of
// white with short runs of ink, much alike from one row to the next. From
// build/bench/glyphvw_png_bench (200 glyphs): zlib level 1 writes a page 3
// to 5 times faster than level 6 at 64 and 256 dots for 15 to 30 % more
// bytes, and the "up" filter makes level 1 both the fastest and the
// smallest of the filters at 256 dots, about even with none at 24 and 64.
struct PngSettings {
  int filters = PNG_FILTER_UP;  // libpng's PNG_FILTER_* mask
  int zlib_level = 1;
};

// Ink on a white page, kept as the rows of a 1-bit grey picture: 8 pixels a
// byte, the leftmost in the high bit, 0 for ink and 1 for white.
class Page {
 public:
  Page(int width, int height)
      : width_(width),
        height_(height),
        stride_((static_cast<size_t>(width) + 7) / 8),
        rows_(stride_ * static_cast<size_t>(height), 0xFF) {}
  int width() const { return width_; }
  int height() const { return height_; }
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      rows_[static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) / 8] &=
          static_cast<uint8_t>(~(0x80u >> (x % 8)));
  }
  bool ink(int x, int y) const {
    return (rows_[static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) / 8] &
            (0x80u >> (x % 8))) == 0;
  }
  // Puts the first `count` dots of a bitmap row (1 = ink, the high bit first)
  // at x, y; what falls off the page is left out.
  void set_row(int x, int y, const uint8_t* bits, int count);

  // A 1-bit grey PNG of the page (ink black, the rest white), each pixel
  // `zoom` x `zoom`; nothing when libpng fails.
  std::optional<std::vector<uint8_t>> png(int zoom, PngSettings settings = {}) const;

 private:
  // The rows of the picture `zoom` times the page's size.
  std::vector<uint8_t> zoomed_rows(int zoom) const;

  int width_;
  int height_;
  size_t stride_;
  std::vector<uint8_t> rows_;
};

}  // namespace glyphview
