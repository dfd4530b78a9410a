#include "tools/outline/outline_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <algorithm>
#include <cstring>

namespace outline_build {
namespace {

FT_Face as_face(void* f) {
  return static_cast<FT_Face>(f);
}

struct Decomposer {
  const UnitMapping* m;
  Glyph* glyph;
  Point current;
  bool reverse;

  // Flips y as it scales: with top 800 and scale 0.1, font y 800 becomes 0 and font y -200 becomes
  // 100.
  Point map(const FT_Vector* v) const {
    return Point{(static_cast<double>(v->x) - m->left) * m->scale_x,
                 (m->top - static_cast<double>(v->y)) * m->scale_y};
  }
};

// FreeType opens a contour with this call before sending its segments, which is why the other
// callbacks can use back(). Returning 0 lets the decomposition go on.
int move_to(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  d->glyph->push_back(Contour{d->map(to), {}});
  d->current = d->map(to);
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  Segment s;
  s.kind = Segment::line;
  s.p[0] = d->map(to);
  d->glyph->back().segments.push_back(s);
  return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  Segment s;
  s.kind = Segment::quadratic;
  s.p[0] = d->map(control);
  s.p[1] = d->map(to);
  d->glyph->back().segments.push_back(s);
  return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decomposer*>(user);
  Segment s;
  s.kind = Segment::cubic;
  s.p[0] = d->map(c1);
  s.p[1] = d->map(c2);
  s.p[2] = d->map(to);
  d->glyph->back().segments.push_back(s);
  return 0;
}

// The same contour walked the other way round.
Contour reversed(const Contour& c) {
  Contour r;
  // ends[i] is where segment i begins and ends[i + 1] where it stops, so segment i walked
  // backwards must finish at ends[i].
  std::vector<Point> ends;
  ends.push_back(c.start);
  for (const Segment& s : c.segments) ends.push_back(s.end());
  r.start = ends.back();
  for (std::size_t i = c.segments.size(); i-- > 0;) {
    const Segment& s = c.segments[i];
    Segment t;
    t.kind = s.kind;
    Point to = ends[i];
    if (s.kind == Segment::line) {
      t.p[0] = to;
    } else if (s.kind == Segment::quadratic) {
      t.p[0] = s.p[0];
      t.p[1] = to;
    } else {
      // The controls swap as well: a curve A, c1, c2, B becomes B, c2, c1, A.
      t.p[0] = s.p[1];
      t.p[1] = s.p[0];
      t.p[2] = to;
    }
    r.segments.push_back(t);
  }
  return r;
}

}  // namespace

CellFrame cell_frame(void* freetype_face, const std::vector<char32_t>& characters) {
  FT_Face face = as_face(freetype_face);
  double em = face->units_per_EM;
  double ascent = face->ascender;
  double descent = -static_cast<double>(face->descender);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
    ascent = os2->sTypoAscender;
    descent = -static_cast<double>(os2->sTypoDescender);
  }
  CellFrame frame{0, ascent + descent > 0 ? em * ascent / (ascent + descent) : em, em, false};
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (char32_t c : characters) {
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
      continue;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
      continue;
    FT_BBox b;
    FT_Outline_Get_BBox(&face->glyph->outline, &b);
    x0 = std::min(x0, static_cast<double>(b.xMin));
    y0 = std::min(y0, static_cast<double>(b.yMin));
    x1 = std::max(x1, static_cast<double>(b.xMax));
    y1 = std::max(y1, static_cast<double>(b.yMax));
  }
  if (x0 > x1) return frame;
  bool held = x0 >= 0 && x1 <= em && y0 >= frame.top - em && y1 <= frame.top;
  if (held) return frame;
  double side = std::max(x1 - x0, y1 - y0);
  return {(x0 + x1 - side) / 2, (y0 + y1 + side) / 2, side, true};
}

Face::Face(const std::string& path, int index) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  // Stored before the font is opened, so the destructor releases the library even when opening
  // fails and face_ stays null.
  library_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), index, &face) != 0) return;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  face_ = face;
}

Face::~Face() {
  // The face goes first, because closing the library also destroys the faces it still owns.
  if (face_) FT_Done_Face(as_face(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int Face::units_per_em() const {
  return as_face(face_)->units_per_EM;
}
int Face::ascender() const {
  return as_face(face_)->ascender;
}
int Face::descender() const {
  return as_face(face_)->descender;
}

UnitMapping Face::em_mapping(double unit) const {
  double em = units_per_em();
  // FreeType gives the descender as negative below the baseline, hence the sign change.
  double asc = ascender(), desc = -descender();
  UnitMapping m;
  m.unit = unit;
  // Ascent and descent share the em in proportion: em 1000 with 900 and 300 puts the top at 750,
  // even though the two add up to 1200.
  m.top = asc + desc > 0 ? em * asc / (asc + desc) : em * 0.88;
  m.left = 0;
  m.scale_x = m.scale_y = unit / em;
  return m;
}

void Face::fit_to(const std::vector<char32_t>& characters) {
  frame_ = cell_frame(face_, characters);
}

UnitMapping Face::mapping(double unit) const {
  if (!frame_) return em_mapping(unit);
  UnitMapping m;
  m.unit = unit;
  m.top = frame_->top;
  m.left = frame_->left;
  m.scale_x = m.scale_y = unit / frame_->side;
  return m;
}

std::optional<Glyph> Face::glyph(char32_t code, const UnitMapping& mapping) const {
  FT_Face face = as_face(face_);
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return std::nullopt;
  // Unscaled loading keeps the points in font units, which the mapping expects.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return std::nullopt;
  FT_Outline* outline = &face->glyph->outline;
  Glyph glyph;
  Decomposer d{&mapping, &glyph, {}, false};
  FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  if (FT_Outline_Decompose(outline, &funcs, &d) != 0) return std::nullopt;
  // TrueType outers run clockwise with y up, which is down their right side
  // once y points down: the libraries want them the other way round.
  bool truetype = FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_TRUETYPE;
  // The orientation is one answer for the whole outline, so outers and holes are reversed together
  // and stay opposed.
  if (truetype)
    for (Contour& c : glyph) c = reversed(c);
  return glyph;
}

int Face::advance(char32_t code) const {
  FT_Face face = as_face(face_);
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return 0;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
  return static_cast<int>(face->glyph->metrics.horiAdvance);
}

char32_t unicode_of_gb2312(uint16_t code) {
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  size_t il = 2, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // Exactly one character must come out: four of the eight output bytes left over. The copy below
  // takes the host to be little-endian.
  if (r == static_cast<size_t>(-1) || ol != 4) return 0;
  char32_t u;
  std::memcpy(&u, out, 4);
  return u;
}

}  // namespace outline_build
