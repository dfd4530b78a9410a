// The drawing interface between a page layout and its outputs: what is put
// on a sheet (a character at a position, a filled rectangle, a line path, a
// raster image, the end of a sheet), in the layout's own device dots. A
// layout decides once; every output draws what it decided.
#pragma once

#include <cstdint>
#include <vector>

namespace drawing {

// How a rectangle or a character is filled: solid black, white (erasing),
// a shade of so many per cent black, or one of six cross-hatch patterns
// (1 horizontal, 2 vertical, 3 rising diagonal, 4 falling diagonal,
// 5 square grid, 6 diagonal grid).
struct Fill {
  enum Kind : uint8_t { BLACK, WHITE, SHADE, HATCH };
  Kind kind = BLACK;
  int value = 0;

  static constexpr Fill black() { return {BLACK, 0}; }
  static constexpr Fill white() { return {WHITE, 0}; }
  static constexpr Fill shade(int percent) { return {SHADE, percent}; }
  static constexpr Fill hatch(int pattern) { return {HATCH, pattern}; }
  bool operator==(const Fill&) const = default;
};

enum class Script : uint8_t {
  CHINESE,  // a double-byte character, drawn from the Chinese typeface `face`
  LATIN,    // a single-byte character in Latin typeface `face` (0-9
            // proportional, 10 the half-width forms of the Chinese face)
};

// One character in its cell. The cell is `width` x `height` dots with its
// bottom-left corner at (x, bottom); super- and subscripts come already
// sized and raised.
struct TextRun {
  int x = 0;
  int bottom = 0;
  int width = 0;
  int height = 0;
  Script script = Script::CHINESE;
  uint16_t code = 0;  // GB2312 double-byte code (lead byte high), or the byte
  int face = 0;
  int turn = 0;  // degrees counter-clockwise: 0, 90, 180, 270
  bool italic = false;
  bool bold = false;  // heavier strokes (the copies of relief and hollow)
  Fill fill;
  // A piece of a drawn line (a table rule carried over a gap, an
  // underline made of characters): drawn like the character, but no text.
  bool decoration = false;
  // The character as text (UTF-8, at most 4 bytes and a NUL), for the text
  // layer of outputs that have one.
  char text[5] = {};
};

struct Point {
  int x = 0;
  int y = 0;
};

// A 1-bit raster, rows top to bottom, the most significant bit leftmost,
// a set bit black.
struct Raster {
  int width = 0;  // pixels
  int row_bytes = 0;
  std::vector<uint8_t> bits;
  int rows() const { return row_bytes > 0 ? static_cast<int>(bits.size()) / row_bytes : 0; }
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void text(const TextRun& run) = 0;
  // The rectangle from (x, y) (top left), w x h dots.
  virtual void rectangle(int x, int y, int w, int h, Fill fill) = 0;
  // A pen of `width` dots through the points.
  virtual void path(const std::vector<Point>& points, int width) = 0;
  // The raster with its top-left corner at (x, y), at `dpi` dots per inch.
  virtual void image(int x, int y, const Raster& raster, int dpi) = 0;
  // The sheet is done; what follows goes on the next.
  virtual void end_page() = 0;
};

}  // namespace drawing
