// The interface of an outline library kind: one reader per kind (vector
// libraries, UCDOS curve files, WPS curve files, the WPS NT library used as
// a curve file, the outlines of QIVOFONT.DAT), each turning one glyph of its
// file into the contour list that the filling step draws.
//
// Adding a kind:
//   1. font/outline/<kind>.cpp: a class derived from OutlineReader and an
//      accessor `const OutlineReader& <kind>_reader()` declared in
//      font/outline/outline_kinds.h;
//   2. one line in the catalogue (font/reader_catalogue.cpp) mapping its
//      `outline_kind` letter onto it;
//   3. font/tests/outline_<kind>_test.cpp: a miniature library read back.
// The opener records the kind in `outline_kind`; nothing else branches on it.
#pragma once

#include <cstdint>
#include <vector>

#include "font/detail/library_file.h"
#include "font/detail/service_state.h"
#include "font/outline/outline_errors.h"

namespace font {

// The kind letter of QIVOFONT.DAT's own outlines (single-byte characters,
// the special row 0xAD, the table-line characters); the library kinds are
// the `outline_kind` letters OUTLINE_VECTOR, OUTLINE_UCDOS_CURVE and
// OUTLINE_WPS_CURVE, and 'V' for the WPS NT library chosen at read time.
constexpr char OUTLINE_FONT_DATA = 'D';
constexpr char OUTLINE_WPS_NT = 'V';

// What an outline reader is asked for: the character in the typeface, at
// the size and turn of the request (curve glyphs are scaled while decoded).
struct OutlineRequest {
  uint16_t char_code = 0;
  int typeface = 0;  // outline typeface 0-24, after the dispatcher's exchanges
  int width = 0;
  int height = 0;
  int rotation = 0;
  int mirror = 0;
  uint16_t flags = 0;
};

// The open files a reader may read: its library, QIVOFONT.DAT (components,
// the stand-in curve glyph; null when it is not open), and what the opener
// recorded about the library.
struct OutlineSource {
  FontFile& library;
  FontFile* font_data;
  const OutlineLibraryFile& open;
  CurveStyle style;
};

// What a reader gives back for the filling step.
struct OutlineContours {
  // Contour list: per contour a count n and n (x, y) pairs, a count of -4
  // for a rectangle, 0 at the end.
  std::vector<int16_t> words;
  bool vector_points = false;  // points still in the typeface's unit square
  int unit_size = 0;
  char overlap = 'N';
  int advance = 0;  // proportional single-byte glyphs: the advance width
};

// Reader results: the number of contour words (> 0), or one of these.

class OutlineReader {
 public:
  virtual ~OutlineReader() = default;
  virtual int read(OutlineSource& source, const OutlineRequest& request,
                   OutlineContours& contours) const = 0;
};

// The reader of a kind that has none yet: every glyph is missing.
const OutlineReader& no_outline_reader();

}  // namespace font
