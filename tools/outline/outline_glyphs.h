// The glyph tables of the shipped outline libraries: which face serves
// which characters, and how each glyph is encoded for its format.
#pragma once

#include "tools/outline/outline_files.h"

namespace outline_build {

constexpr const char* SONG_FACE = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
constexpr const char* KAI_FACE = "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf";
constexpr const char* HEI_FACE = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The unit square of the curve libraries (the 'B' of curve_unit_size, and
// every WPS file).
constexpr int CURVE_UNIT = 168;
// How finely vector glyphs follow the curves, in units.
constexpr double VECTOR_TOLERANCE = 0.3;

enum class CurveCoding { ucdos, wps };
// The most bytes a glyph may take in any of the formats.
constexpr std::size_t MAX_GLYPH_BYTES = 998;

// Chinese glyph index of a GB2312 code from row 0xB0, symbol index from row 0xA1.
constexpr int CHINESE_GLYPHS = 72 * 94;
constexpr int SYMBOL_GLYPHS = 9 * 94;
constexpr int WPS_SYMBOL_GLYPHS = 832;
uint16_t chinese_code(int index);
uint16_t symbol_code(int index);

// The characters of the libraries, to fit a face by (Face::fit_to): the
// Chinese ones, and the symbols (those a face lacks, for the face that
// stands in for it).
std::vector<char32_t> chinese_characters();
std::vector<char32_t> symbol_characters(const Face* lacking_in = nullptr);

// The face's fitted frame (or its em square) in a unit square, one glyph.
std::optional<Glyph> unit_glyph(const Face& face, uint16_t gb_code, int unit);

// Polygons as a glyph of lines.
Glyph polygon_glyph(const std::vector<Polygon>& polygons);

Bytes vector_glyph(const Face& face, uint16_t gb_code, int unit);
Bytes curve_glyph(const Face& face, uint16_t gb_code, int unit, CurveCoding coding);

GlyphTable chinese_vector_glyphs(const Face& face, int unit);
GlyphTable chinese_curve_glyphs(const Face& face, int unit, CurveCoding coding);
// The symbol rows from the Song face, with the Hei face for what it lacks.
GlyphTable symbol_vector_glyphs(const Face& song, const Face& hei, int unit);
GlyphTable symbol_curve_glyphs(const Face& song, const Face& hei, CurveCoding coding);

}  // namespace outline_build
