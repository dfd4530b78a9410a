#include "tools/fontbuild/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "pc/machine/charset.h"
#include "tools/outline/outline_source.h"

namespace fontbuild {
namespace {

// Hinting may round an ink edge outward; the fit gives up this much of the
// size per try until every glyph fits.
constexpr long SIZE_STEP_64 = 4;  // 1/16 pixel

// A face's own hinting program makes its monochrome glyphs; a face without
// one is drawn from its outline as it stands: rounding the points of an
// unhinted face to whole pixels drops thin strokes (the top bar of 罩 in
// WenQuanYi Zen Hei at 23 pixels).
FT_Int32 load_flags_of(FT_Face face) {
  FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  FT_ULong length = 0;
  bool hinted = FT_Load_Sfnt_Table(face, TTAG_fpgm, 0, nullptr, &length) == 0 && length > 0;
  if (FT_IS_SCALABLE(face) && !hinted) flags |= FT_LOAD_NO_HINTING;
  return flags;
}

GlyphBitmap bitmap_of(const FT_Bitmap& b) {
  GlyphBitmap g(static_cast<int>(b.width), static_cast<int>(b.rows));
  for (unsigned y = 0; y < b.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (unsigned x = 0; x < b.width; ++x)
      if ((row[x / 8] >> (7 - x % 8)) & 1) g.set(static_cast<int>(x), static_cast<int>(y));
  }
  return g;
}

}  // namespace

struct FreetypeFace::Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Int32 load_flags = 0;
};

FreetypeFace::FreetypeFace(const std::string& path, int index, int pixels)
    : ft_(std::make_unique<Library>()), pixels_(pixels) {
  if (FT_Init_FreeType(&ft_->library) != 0) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(ft_->library, path.c_str(), index, &ft_->face) != 0)
    throw std::runtime_error("cannot open " + path);
  if (FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixels)) != 0)
    throw std::runtime_error(path + " has no size " + std::to_string(pixels));
  ft_->load_flags = load_flags_of(ft_->face);
  double ascent = static_cast<double>(ft_->face->size->metrics.ascender);
  double descent = -static_cast<double>(ft_->face->size->metrics.descender);
  fit_.size_64 = 64L * pixels;
  fit_.baseline = ascent + descent > 0
                      ? static_cast<int>(std::lround(pixels * ascent / (ascent + descent)))
                      : pixels;
}

FreetypeFace::~FreetypeFace() {
  // The face goes first, because closing the library also destroys the faces it still holds.
  if (ft_->face) FT_Done_Face(ft_->face);
  if (ft_->library) FT_Done_FreeType(ft_->library);
}

void FreetypeFace::set_size(long size_64) {
  if (FT_Set_Char_Size(ft_->face, 0, size_64, 72, 72) != 0)
    throw std::runtime_error("the face has no size " +
                             std::to_string(static_cast<double>(size_64) / 64));
  fit_.size_64 = size_64;
}

void FreetypeFace::fit_to(const std::vector<char32_t>& characters) {
  if (FT_IS_SCALABLE(ft_->face))
    fit_outlines(characters);
  else
    fit_strike(characters);
  fitted_ = true;
}

void FreetypeFace::fit_outlines(const std::vector<char32_t>& characters) {
  outline_build::CellFrame frame = outline_build::cell_frame(ft_->face, characters);
  fit_.by_ink_box = frame.by_ink_box;
  double em = ft_->face->units_per_EM;
  long size_64 = std::lround(64.0 * pixels_ * em / frame.side);
  for (;; size_64 -= SIZE_STEP_64) {
    set_size(size_64);
    double scale = static_cast<double>(size_64) / 64 / em;
    fit_.origin_x = static_cast<int>(std::lround(-frame.left * scale));
    fit_.baseline = static_cast<int>(std::lround(frame.top * scale));
    bool all_fit = true;
    for (char32_t c : characters) {
      InkBox box = ink_box(place(c).bitmap);
      if (!box.empty() && (box.width() > pixels_ || box.height() > pixels_)) {
        all_fit = false;
        break;
      }
    }
    if (all_fit || size_64 <= 64) break;
  }
}

// A strike cannot be scaled: its glyphs are moved together so that their
// ink, all of them together, is centred in the cell when the em box does
// not hold it.
void FreetypeFace::fit_strike(const std::vector<char32_t>& characters) {
  InkBox all;
  for (char32_t c : characters) {
    PlacedGlyph g = place(c);
    InkBox b = ink_box(g.bitmap);
    if (b.empty()) continue;
    InkBox at{b.x0 + g.left, b.y0 + g.top, b.x1 + g.left, b.y1 + g.top};
    all = all.empty() ? at
                      : InkBox{std::min(all.x0, at.x0), std::min(all.y0, at.y0),
                               std::max(all.x1, at.x1), std::max(all.y1, at.y1)};
  }
  if (all.empty()) return;
  fit_.by_ink_box = all.x0 < 0 || all.y0 < 0 || all.x1 >= pixels_ || all.y1 >= pixels_;
  if (!fit_.by_ink_box) return;
  fit_.origin_x += (pixels_ - all.width()) / 2 - all.x0;
  fit_.baseline += (pixels_ - all.height()) / 2 - all.y0;
}

PlacedGlyph FreetypeFace::place(char32_t code) const {
  FT_Face face = ft_->face;
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (code == 0 || index == 0) return {};
  if (FT_Load_Glyph(face, index, ft_->load_flags) != 0) return {};
  return {bitmap_of(face->glyph->bitmap), fit_.origin_x + face->glyph->bitmap_left,
          fit_.baseline - face->glyph->bitmap_top};
}

bool FreetypeFace::has(char32_t code) const {
  return code != 0 && FT_Get_Char_Index(ft_->face, code) != 0;
}

GlyphBitmap FreetypeFace::render(char32_t code, int cell_width) const {
  if (cell_width == 0) cell_width = pixels_;
  PlacedGlyph g = place(code);
  if (g.bitmap.empty()) return {};
  int left = g.left, top = g.top;
  InkBox ink = ink_box(g.bitmap);
  if (fitted_ && !ink.empty()) {
    left += std::max(0, -(left + ink.x0)) - std::max(0, left + ink.x1 - (cell_width - 1));
    top += std::max(0, -(top + ink.y0)) - std::max(0, top + ink.y1 - (pixels_ - 1));
  }
  GlyphBitmap cell(cell_width, pixels_);
  for (int y = 0; y < g.bitmap.height; ++y)
    for (int x = 0; x < g.bitmap.width; ++x) {
      int cx = left + x, cy = top + y;
      if (g.bitmap.get(x, y) && cx >= 0 && cx < cell_width && cy >= 0 && cy < pixels_)
        cell.set(cx, cy);
    }
  return cell;
}

InkBox ink_box(const GlyphBitmap& g) {
  InkBox box{g.width, g.height, -1, -1};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.get(x, y))
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  return box.x1 < 0 ? InkBox{} : box;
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
