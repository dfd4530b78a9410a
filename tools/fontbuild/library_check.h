// The builder's self-check: a library it wrote, read back through the
// service's own readers, against FreeType's rendering of each glyph at the
// library's size, fitted as the builder fits it. No glyph may lose ink at
// an edge or differ in shape, and each sits within two pixels of where the
// fit puts it; together the glyphs fill and centre the cell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "font/dot/dot_reader.h"
#include "tools/fontbuild/freetype_face.h"

namespace fontbuild {

// How far a glyph may sit from where the fit puts it, in pixels.
constexpr int MAX_GLYPH_OFFSET = 2;

// One library as the builder wrote it.
struct LibraryUnderCheck {
  std::string name;         // file name, and a kind for the compressed library
  int library = 0;          // the service's library number
  std::string_view family;  // the driver record that reads it; empty: the library's first
  int size_class = 0;
  int typeface = 0;  // the slot row's typeface (compressed kinds)
  std::vector<uint16_t> codes;
  // FreeType's glyph of a code, placed by the fit, not clipped.
  std::function<PlacedGlyph(uint16_t)> reference;
};

struct CheckReport {
  int glyphs = 0;                     // glyphs with ink in the reference
  int failed = 0;                     // glyphs that do not hold
  long lost_pixels = 0;               // ink the reference has and the library lacks
  int worst_offset = 0;               // the largest distance from the fit's place
  std::vector<std::string> examples;  // the first few failures
  bool ok() const { return failed == 0 && glyphs > 0; }
};

CheckReport check_library(const std::vector<uint8_t>& file, const LibraryUnderCheck& library);

}  // namespace fontbuild
