#include "tools/outline/outline_glyphs.h"

namespace outline_build {

// Rows hold 94 codes, so index 100 is row 1, column 6: 0xB1A7.
uint16_t chinese_code(int index) {
  return static_cast<uint16_t>((0xB0 + index / 94) << 8 | (0xA1 + index % 94));
}

uint16_t symbol_code(int index) {
  return static_cast<uint16_t>((0xA1 + index / 94) << 8 | (0xA1 + index % 94));
}

std::vector<char32_t> chinese_characters() {
  std::vector<char32_t> out;
  for (int i = 0; i < CHINESE_GLYPHS; ++i)
    if (char32_t c = unicode_of_gb2312(chinese_code(i))) out.push_back(c);
  return out;
}

std::vector<char32_t> symbol_characters(const Face* lacking_in) {
  std::vector<char32_t> out;
  for (int i = 0; i < SYMBOL_GLYPHS; ++i) {
    char32_t c = unicode_of_gb2312(symbol_code(i));
    if (c == 0) continue;
    if (lacking_in && lacking_in->advance(c) != 0) continue;
    out.push_back(c);
  }
  return out;
}

std::optional<Glyph> unit_glyph(const Face& face, uint16_t gb_code, int unit) {
  char32_t u = unicode_of_gb2312(gb_code);
  if (u == 0) return std::nullopt;
  return face.glyph(u, face.mapping(unit));
}

// Polygons must have at least one point, since the first one becomes the contour's start.
Glyph polygon_glyph(const std::vector<Polygon>& polygons) {
  Glyph g;
  for (const Polygon& p : polygons) {
    Contour c;
    c.start = Point{static_cast<double>(p.front().first), static_cast<double>(p.front().second)};
    // Runs one past the last index so that the modulo closes the contour: a triangle gets lines to
    // p[1], p[2] and p[0].
    for (std::size_t i = 1; i <= p.size(); ++i) {
      Segment s;
      s.p[0] = Point{static_cast<double>(p[i % p.size()].first),
                     static_cast<double>(p[i % p.size()].second)};
      c.segments.push_back(s);
    }
    g.push_back(std::move(c));
  }
  return g;
}

Bytes vector_glyph(const Face& face, uint16_t gb_code, int unit) {
  std::optional<Glyph> g = unit_glyph(face, gb_code, unit);
  if (!g) return {};
  return vector_strokes(flatten(*g, VECTOR_TOLERANCE));
}

Bytes curve_glyph(const Face& face, uint16_t gb_code, int unit, CurveCoding coding) {
  std::optional<Glyph> g = unit_glyph(face, gb_code, unit);
  if (!g) return {};
  auto encode = [&](const Glyph& glyph) {
    Bytes commands = curve_commands(glyph);
    return coding == CurveCoding::ucdos ? ucdos_nibbles(commands) : wps_nibbles(commands);
  };
  Bytes bytes = encode(*g);
  // A glyph too intricate for the format's 998 bytes keeps its shape as
  // polygons, each coarser than the last until it fits.
  for (double tolerance = 0.5; bytes.size() > MAX_GLYPH_BYTES && tolerance < 8; tolerance *= 2)
    bytes = encode(polygon_glyph(flatten(*g, tolerance, 255)));
  // At most four tolerances are tried (0.5, 1, 2, 4), each on the original outline so that errors
  // do not add up. A glyph still too long is returned empty, just like one the face lacks.
  return bytes.size() > MAX_GLYPH_BYTES ? Bytes{} : bytes;
}

GlyphTable chinese_vector_glyphs(const Face& face, int unit) {
  GlyphTable t(CHINESE_GLYPHS);
  for (int i = 0; i < CHINESE_GLYPHS; ++i)
    t[static_cast<std::size_t>(i)] = vector_glyph(face, chinese_code(i), unit);
  return t;
}

GlyphTable chinese_curve_glyphs(const Face& face, int unit, CurveCoding coding) {
  GlyphTable t(CHINESE_GLYPHS);
  for (int i = 0; i < CHINESE_GLYPHS; ++i)
    t[static_cast<std::size_t>(i)] = curve_glyph(face, chinese_code(i), unit, coding);
  return t;
}

GlyphTable symbol_vector_glyphs(const Face& song, const Face& hei, int unit) {
  GlyphTable t(SYMBOL_GLYPHS);
  for (int i = 0; i < SYMBOL_GLYPHS; ++i) {
    Bytes b = vector_glyph(song, symbol_code(i), unit);
    // The choice is made glyph by glyph, so one table can mix both faces.
    t[static_cast<std::size_t>(i)] = b.empty() ? vector_glyph(hei, symbol_code(i), unit) : b;
  }
  return t;
}

GlyphTable symbol_curve_glyphs(const Face& song, const Face& hei, CurveCoding coding) {
  // The 832 WPS symbols end inside a row: index 831 is code 0xA9F0.
  int count = coding == CurveCoding::wps ? WPS_SYMBOL_GLYPHS : SYMBOL_GLYPHS;
  GlyphTable t(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Bytes b = curve_glyph(song, symbol_code(i), CURVE_UNIT, coding);
    t[static_cast<std::size_t>(i)] =
        b.empty() ? curve_glyph(hei, symbol_code(i), CURVE_UNIT, coding) : b;
  }
  return t;
}

}  // namespace outline_build
