/*
 * Renders characters of a font file into one-bit cells through FreeType, and turns GB2312 codes
 * into the Unicode values that rendering needs. The constructor opens the library and the face,
 * fixes the pixel size and derives the baseline from the face's metrics. Each render call then
 * loads a glyph into the face's one glyph slot and copies its ink into a new cell, so the result
 * stays valid after the next call.
 */
#include "tools/fontbuild/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>
#include <string>

#include "pc/machine/charset.h"

namespace fontbuild {

struct FreetypeFace::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

FreetypeFace::FreetypeFace(const std::string& path, int index, int pixels)
    : ft_(std::make_unique<Library>()), pixels_(pixels) {
  if (FT_Init_FreeType(&ft_->library) != 0) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(ft_->library, path.c_str(), index, &ft_->face) != 0)
    throw std::runtime_error("cannot open " + path);
  if (FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixels)) != 0)
    throw std::runtime_error(path + " has no size " + std::to_string(pixels));
  // The descender is negative below the baseline, hence the sign change. Only the ratio counts, so
  // the metrics' unit cancels out: ascent 880 and descent 220 at 40 pixels put the baseline at 32.
  double ascent = static_cast<double>(ft_->face->size->metrics.ascender);
  double descent = -static_cast<double>(ft_->face->size->metrics.descender);
  baseline_ = ascent + descent > 0
                  ? static_cast<int>(std::lround(pixels * ascent / (ascent + descent)))
                  : pixels;
}

FreetypeFace::~FreetypeFace() {
  // The face goes first, because closing the library also destroys the faces it still holds.
  if (ft_->face) FT_Done_Face(ft_->face);
  if (ft_->library) FT_Done_FreeType(ft_->library);
}

GlyphBitmap FreetypeFace::render(char32_t code, int cell_width) const {
  if (cell_width == 0) cell_width = pixels_;
  FT_Face face = ft_->face;
  FT_UInt index = FT_Get_Char_Index(face, code);
  // Index 0 is the font's missing-glyph shape; returning an empty bitmap lets callers choose a
  // substitute instead of drawing that shape.
  if (code == 0 || index == 0) return {};
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
    return {};
  const FT_Bitmap& b = face->glyph->bitmap;
  GlyphBitmap cell(cell_width, pixels_);
  int left = face->glyph->bitmap_left;
  // bitmap_top counts upwards from the baseline and cell rows count downwards: baseline 14 and
  // bitmap_top 12 put the first bitmap row at cell row 2.
  int top = baseline_ - face->glyph->bitmap_top;
  for (unsigned y = 0; y < b.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (unsigned x = 0; x < b.width; ++x) {
      if (!((row[x / 8] >> (7 - x % 8)) & 1)) continue;
      int cx = left + static_cast<int>(x);
      int cy = top + static_cast<int>(y);
      // GlyphBitmap::set does no range check, so ink reaching outside the cell must be dropped
      // here.
      if (cx >= 0 && cx < cell_width && cy >= 0 && cy < pixels_) cell.set(cx, cy);
    }
  }
  return cell;
}

char32_t unicode_of_gb2312(uint16_t code) {
  std::string bytes;
  if (code >= 0x100)
    bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  else
    bytes = {static_cast<char>(code)};
  std::string u = pc::utf8(bytes);
  if (u.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(u[i]); };
  char32_t c = 0;
  if (b(0) < 0x80)
    c = b(0);
  else if (b(0) < 0xE0 && u.size() >= 2)
    c = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  else if (b(0) < 0xF0 && u.size() >= 3)
    c = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  else if (u.size() >= 4)
    c = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  // The replacement character marks a code with no mapping, so it is reported as 0 like an empty
  // conversion.
  return c == 0xFFFD ? 0 : c;
}

}  // namespace fontbuild
