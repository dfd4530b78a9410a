// The PDF output of the drawing interface, through cairo's PDF surface:
// Chinese characters as glyphs of one Type 3 font per typeface and size,
// each glyph the outline a glyph source gives (as a path) or else its
// bitmap (as an image mask), defined once; Latin characters in the free fonts that fontconfig finds
// (Liberation, DejaVu), embedded as subsets; every character with its text,
// so that a PDF reader finds and copies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/canvas.h"

namespace drawing {

struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  std::vector<uint8_t> bits;  // rows top to bottom, most significant bit leftmost
};

// A glyph as closed polygons in a square of `size` units, y down; the
// contours are filled by the non-zero rule (strokes may overlap).
struct GlyphOutline {
  int size = 0;
  std::vector<std::vector<Point>> contours;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The glyph as outlines, when the typeface has them (outline libraries);
  // false: take the bitmap.
  virtual bool chinese_outline(uint16_t /*code*/, int /*face*/, GlyphOutline& /*out*/) {
    return false;
  }
  // The glyph of a GB2312 double-byte code in a Chinese typeface, drawn in a
  // square of `pixels`; false when there is none.
  virtual bool chinese_glyph(uint16_t code, int face, int pixels, GlyphBitmap& out) = 0;
};

struct PdfSheet {
  int width_mm = 210;
  int height_mm = 297;
  int dpi = 300;  // of the layout's dots
  // Dots from the sheet's top-left corner to the layout's (0, 0).
  int origin_x = 0;
  int origin_y = 0;
};

// Takes the bytes of the file as cairo writes them; false when they could
// not be written.
using ByteSink = std::function<bool(const unsigned char* data, size_t length)>;

class PdfWriter : public Canvas {
 public:
  PdfWriter(const PdfSheet& sheet, ByteSink sink, GlyphSource& glyphs);
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  void text(const TextRun& run) override;
  void rectangle(int x, int y, int w, int h, Fill fill) override;
  void path(const std::vector<Point>& points, int width) override;
  void image(int x, int y, const Raster& raster, int dpi) override;
  void end_page() override;

  // Ends the last sheet (when anything is on it) and writes the rest of
  // the file: false when cairo failed or a write did.
  bool finish();
  int pages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace drawing
