// What the WPS curve files and the WPS NT library share: tables of 3-byte
// offsets whose next entry ends a glyph, WPS nibble glyph data, component
// tables per library number, and glyph 241 of Kai taken from QIVOFONT.DAT.
// The files differ in where their tables start and how entries are stored.
#pragma once

#include <cstdint>

#include "font/outline/outline_reader.h"

namespace font {

struct WpsIndexForm {
  // Where the tables of library number `library` (1 = symbols) start.
  uint32_t file_base = 0;
  // Entries as the King index stores them: rotated bytes, the high part
  // counted from the wrap positions the opener found.
  bool king = false;
  // The component tables of libraries 2 to 5 are the later table entries.
  bool later_component_tables = false;
};

// The library number of a WPS typeface: 1 for the symbols, t + 2 else.
int wps_library_of(int typeface);

int read_wps_curve_glyph(OutlineSource& source, const OutlineRequest& request,
                         const WpsIndexForm& form, OutlineData& out);

}  // namespace font
