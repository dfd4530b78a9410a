// The reader interface of a dot-matrix library family. Each family's reader
// sits in its driver record (dot_driver.h, which also says how a family is
// added): the opener records the driver, the driver gives the reader, the
// placement step takes what the reader gives back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "font/detail/library_file.h"
#include "font/detail/service_state.h"

namespace font {

// How a glyph read into the work area is stored, for the placement step.
enum class GlyphOrientation { horizontal, vertical };
struct DotGlyph {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  GlyphOrientation orientation = GlyphOrientation::horizontal;
  int dropped_rows = 0;  // vertical glyphs whose first rows are not shown

  // The placement step's code: 0 horizontal, 1 vertical, d > 1 vertical
  // with d - 1 rows dropped after the transpose.
  int orientation_code() const {
    if (orientation == GlyphOrientation::horizontal) return 0;
    return 1 + dropped_rows;
  }
};

// What a reader is asked for.
struct DotReadRequest {
  uint16_t char_code = 0;  // lead byte high, trail byte low
  int typeface = 0;        // the request's typeface (picks the code table of compressed files)
  int library = 0;         // 0-47
  int size_class = 0;      // the slot's size class: 16 + 8k pixels square
};

// The open library as the reader sees it: the file and what its opener
// recorded (family flags, HZK16 variant, the code table loaded last).
struct DotSource {
  FontFile& file;
  DotLibraryFile& open;
};

// The glyph sizes of the slot size classes.
constexpr int glyph_pixels(int size_class) {
  return 16 + 8 * size_class;
}
constexpr int glyph_row_bytes(int size_class) {
  return 2 + size_class;
}
constexpr int glyph_bytes(int size_class) {
  return glyph_row_bytes(size_class) * glyph_row_bytes(size_class) * 8;
}

// The largest plain glyph, and where compressed input and the reordering
// copy lie in the work area.
constexpr int MAX_DOT_GLYPH_BYTES = 288;
constexpr int COMPRESSED_INPUT_OFFSET = 4224;
constexpr int MAX_COMPRESSED_BYTES = 706;
constexpr int REORDER_COPY_OFFSET = 2000;

class DotReader {
 public:
  virtual ~DotReader() = default;
  // Reads the glyph of the request into the start of `work` (the service's
  // work area, WORK_AREA_SIZE bytes). Nothing when the library holds no
  // glyph for it; a short file gives a partial or empty glyph.
  virtual std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                                       std::span<uint8_t> work) const = 0;
};

}  // namespace font
