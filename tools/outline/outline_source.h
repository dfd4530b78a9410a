// Glyph outlines of a free TrueType face through FreeType's outline
// decomposition, mapped into a format's unit square (y down, outer
// contours running down their left side as the QIVO libraries keep them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace outline_build {

struct Point {
  double x = 0;
  double y = 0;
};

struct Segment {
  enum Kind { line, quadratic, cubic } kind = line;
  Point p[3];  // controls, then the end point (p[0] for lines)
  Point end() const { return p[kind == line ? 0 : kind == quadratic ? 1 : 2]; }
};

struct Contour {
  Point start;
  std::vector<Segment> segments;
};

using Glyph = std::vector<Contour>;

// How font units become unit-square coordinates: the em square (its top
// at `top` font units above the baseline) onto `unit` x `unit`.
struct UnitMapping {
  double unit = 128;
  double top = 0;      // font units above the baseline at y = 0
  double left = 0;     // font units at x = 0
  double scale_x = 0;  // units per font unit
  double scale_y = 0;
};

// The square of font units (y up) a face's glyphs are fitted into, the
// same rule for every face and size: the em box (a full-width advance
// wide, its baseline where the OS/2 ascent and descent divide it, else the
// hhea ones) when it holds the ink of all `characters`, else the square
// around their ink, centred on it.
struct CellFrame {
  double left = 0;  // font units at the cell's left edge
  double top = 0;   // font units above the baseline at its top edge
  double side = 0;
  bool by_ink_box = false;
};
CellFrame cell_frame(void* freetype_face, const std::vector<char32_t>& characters);

class Face {
 public:
  Face(const std::string& path, int index = 0);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool ok() const { return face_ != nullptr; }
  int units_per_em() const;
  int ascender() const;
  int descender() const;

  // The em square mapped onto the unit square, the ascender and descender
  // splitting it as the face does.
  UnitMapping em_mapping(double unit) const;
  // Fits the face by the characters a library holds (cell_frame); the
  // mapping then puts that frame onto the unit square.
  void fit_to(const std::vector<char32_t>& characters);
  UnitMapping mapping(double unit) const;

  // The outline of a Unicode character in unit coordinates; nothing when
  // the face has no glyph for it.
  std::optional<Glyph> glyph(char32_t code, const UnitMapping& mapping) const;
  // Advance width in font units (0 when there is no glyph).
  int advance(char32_t code) const;

  void* freetype_face() const { return face_; }

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
  std::optional<CellFrame> frame_;
};

// The Unicode character of a GB2312 code (lead byte high); 0 when none.
char32_t unicode_of_gb2312(uint16_t code);

}  // namespace outline_build
