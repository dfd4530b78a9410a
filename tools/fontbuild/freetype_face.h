// A face of a free font rendered by FreeType into square cells of a fixed
// pixel size, black and white, for the builders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/fontbuild/glyph_bitmap.h"

namespace fontbuild {

// A glyph as FreeType draws it, before it is put into a cell: its bitmap
// and where its top left pixel falls in the cell (it may lie outside).
struct PlacedGlyph {
  GlyphBitmap bitmap;
  int left = 0;
  int top = 0;
};

// Where a face's glyphs go in the cell: the size FreeType draws at (in
// 1/64 pixel), the column of the glyph origin and the row of the baseline.
struct CellFit {
  long size_64 = 0;
  int origin_x = 0;
  int baseline = 0;
  bool by_ink_box = false;  // the face's em box does not hold every glyph
};

class FreetypeFace {
 public:
  // Opens face `index` of the file at `pixels` (a bitmap font's strike of
  // that size, or the outline scaled to it), its baseline where the face's
  // ascent and descent divide the cell. Throws std::runtime_error.
  FreetypeFace(const std::string& path, int index, int pixels);
  ~FreetypeFace();
  FreetypeFace(const FreetypeFace&) = delete;
  FreetypeFace& operator=(const FreetypeFace&) = delete;

  // Fits the face into its cell by the characters a library holds: the em
  // box when it holds all their ink, else the square around their ink,
  // scaled down until FreeType's rendering of each of them fits the cell.
  // The same rule for every face and size: nothing is lost at an edge.
  void fit_to(const std::vector<char32_t>& characters);
  const CellFit& fit() const { return fit_; }

  // The character as FreeType draws it, placed by the fit, not clipped.
  // Empty when the face lacks the character.
  PlacedGlyph place(char32_t code) const;
  // The character in a cell_width x pixels cell, clipped. After fit_to a
  // glyph whose ink would cross an edge is moved inward (hinting may round
  // an edge a pixel out). Empty when the face lacks the character.
  GlyphBitmap render(char32_t code, int cell_width = 0) const;
  int pixels() const { return pixels_; }
  bool has(char32_t code) const;

 private:
  struct Library;
  void set_size(long size_64);
  void fit_outlines(const std::vector<char32_t>& characters);
  void fit_strike(const std::vector<char32_t>& characters);
  std::unique_ptr<Library> ft_;
  int pixels_;
  bool fitted_ = false;
  CellFit fit_;
};

// The ink of a bitmap: its first and last inked column and row; empty
// (x0 > x1) when nothing is inked.
struct InkBox {
  int x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  bool empty() const { return x0 > x1; }
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};
InkBox ink_box(const GlyphBitmap& g);

// The Unicode character of a GB2312 code (lead byte high, or a single byte
// below 0x80); 0 when the code is none.
char32_t unicode_of_gb2312(uint16_t code);

}  // namespace fontbuild
