// The interface of an outline library family: one reader per family
// (vector libraries, UCDOS curve files, WPS curve files, the WPS NT library
// used as a curve file, and QIVOFONT.DAT's single-byte outlines, row 0xAD
// and row 0xA9 table lines), each locating one glyph in its file and
// decoding it into the work area; the drawing step shared by all of them
// interprets, transforms and fills what the reader left there.
//
// Adding a family:
//   1. font/outline/<family>_reader.cpp: a class derived from OutlineReader
//      and an accessor `const OutlineReader& <family>_reader()` declared in
//      font/outline/outline_kinds.h; lay_out() only when the glyph does not
//      fill the request's box the usual way;
//   2. a kind letter and one line in the catalogue (font/reader_catalogue.cpp)
//      mapping it onto the reader;
//   3. font/tests/outline_<family>_test.cpp: a miniature library read back.
// Nothing else branches on the family: the opener records the kind, the
// catalogue picks the reader, the drawing step takes what it gives back.
#pragma once

#include <cstdint>

#include "font/detail/library_file.h"
#include "font/detail/outline_draw.h"
#include "font/detail/service_state.h"
#include "font/outline/contours.h"
#include "font/outline/outline_errors.h"

namespace font {

// Kind letters beside the opener's `outline_kind` letters (OUTLINE_VECTOR,
// OUTLINE_UCDOS_CURVE, OUTLINE_WPS_CURVE): the WPS NT library standing in
// for a curve file, chosen at read time, and QIVOFONT.DAT's own outlines.
constexpr char OUTLINE_WPS_NT = 'V';
constexpr char OUTLINE_SINGLE_BYTE = 'S';
constexpr char OUTLINE_ROW_AD = 'A';
constexpr char OUTLINE_TABLE_LINE = 'T';

// What a reader is asked for.
struct OutlineRequest {
  uint16_t char_code = 0;
  // The outline typeface 0-24 after the dispatcher's exchanges; for
  // single-byte characters the request's own typeface.
  int typeface = 0;
  // The glyph's number in a library (from row 0xB0 for Chinese characters,
  // from row 0xA1 for symbols); -1 for QIVOFONT.DAT's own outlines.
  int glyph_index = -1;
};

// The open files a reader may read: its library (QIVOFONT.DAT for the
// kinds stored there), QIVOFONT.DAT (components, the stand-in curve glyph;
// null when it is not open), what the opener recorded about the library,
// and the work areas the glyph is decoded into.
struct OutlineSource {
  FontFile& library;
  FontFile* font_data;
  const OutlineLibraryFile& open;
  CurveStyle style;
  OutlineWork& work;
};

// What a reader leaves for the drawing step.
struct OutlineData {
  // A vector point list in work.vector_list (`vector_words` words with the
  // end), or a curve command stream of `stream_bytes` in work.stream.
  bool vector = false;
  int vector_words = 0;
  std::size_t stream_bytes = 0;
  int unit = 128;  // the vector unit square, or the curve unit size
  char overlap = 'N';
  // Reads through the source's files and work areas: valid while they are.
  ComponentSource components;
  // The glyph is held to the bitmap again after reading (single-byte
  // characters, which may come with the exact-size flags).
  bool limits_size = false;
  int advance_width = 0;  // single-byte characters: the width byte, in 128ths
};

// The request's box after the size limit.
struct OutlineBox {
  int width = 0;
  int height = 0;
  int rotation = 0;
  int shift_x = 0;
};

// Where a glyph is drawn in the box.
struct OutlineLayout {
  CurveScale scale;
  int y_base = 0;
  int width = 0;  // the width the glyph is drawn at
  int shift_x = 0;
  bool sets_advance = false;
  uint16_t advance = 0;
};

// The usual layout: the unit square onto the box, turned as the request.
OutlineLayout fill_box_layout(const OutlineBox& box, int unit);

class OutlineReader {
 public:
  virtual ~OutlineReader() = default;
  // 0 when the glyph's data are in the work area, else one of the
  // OUTLINE_* failures (nothing is drawn then).
  virtual int read(OutlineSource& source, const OutlineRequest& request,
                   OutlineData& data) const = 0;
  virtual OutlineLayout lay_out(const OutlineRequest&, const OutlineData& data,
                                const OutlineBox& box) const {
    return fill_box_layout(box, data.unit);
  }
};

// The reader of a kind that has none: every glyph is missing.
const OutlineReader& no_outline_reader();

}  // namespace font
