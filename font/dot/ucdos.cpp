// The UCDOS libraries of one size and kind each (HZK24S, HZK32K, ...): 24-dot
// glyphs stored by columns, larger ones by rows. Found under a name with
// "\213" in it they are 2.13 libraries: every size by columns, each column's
// last three bytes kept apart from its leading ones, and the 40-dot slot
// held as 36 columns of 40 pixels whose first four rows are not shown.
#include <algorithm>
#include <array>

#include "font/dot/dot_driver.h"
#include "font/dot/plain_style.h"
#include "pc/dos/drives.h"

namespace font {
namespace {

constexpr int PLAIN_FROM = 60;
constexpr int SIZE_24 = 1;
constexpr int SIZE_40 = 3;
constexpr int COLUMNS_213_40 = 36;
constexpr int ROWS_213_40 = 40;
constexpr int DROPPED_ROWS_213_40 = 4;
constexpr int TAIL_BYTES_213 = 3;
constexpr std::string_view LAYOUT213_MARK = "\\213";

// The 2.13 files hold first the leading n - 3 bytes of every column, then
// the last 3 bytes of every column; the glyph wants each column whole.
void join_213_columns(std::span<uint8_t> glyph, int columns, int column_bytes,
                      std::span<uint8_t> copy) {
  int head = column_bytes - TAIL_BYTES_213;
  if (head <= 0) return;
  std::size_t size = static_cast<std::size_t>(columns * column_bytes);
  std::copy_n(glyph.begin(), size, copy.begin());
  for (int c = 0; c < columns; ++c) {
    uint8_t* column = glyph.data() + c * column_bytes;
    std::copy_n(copy.data() + c * head, head, column);
    std::copy_n(copy.data() + columns * head + c * TAIL_BYTES_213, TAIL_BYTES_213, column + head);
  }
}

class Reader : public DotReader {
 public:
  std::optional<DotGlyph> read(DotSource& source, const DotReadRequest& request,
                               std::span<uint8_t> work) const override {
    int size = glyph_bytes(request.size_class);
    int lead = request.char_code >> 8;
    if (size > PLAIN_FROM) lead = lead_in_sized_file(lead);
    int pixels = glyph_pixels(request.size_class);
    int row_bytes = glyph_row_bytes(request.size_class);
    if (!source.open.layout_213) {
      read_plain_library_glyph(source, lead, request.char_code & 0xFF, size, work);
      bool vertical = request.size_class == SIZE_24;
      return DotGlyph{pixels, pixels, row_bytes,
                      vertical ? GlyphOrientation::vertical : GlyphOrientation::horizontal, 0};
    }
    int columns = pixels;
    int dropped = 0;
    if (request.size_class == SIZE_40) {
      columns = COLUMNS_213_40;
      dropped = DROPPED_ROWS_213_40;
    }
    int column_bytes = (columns + 4) / 8;
    std::size_t stored = static_cast<std::size_t>(columns * column_bytes);
    read_plain_library_glyph(source, lead, request.char_code & 0xFF, stored, work);
    join_213_columns(work, columns, column_bytes, work.subspan(REORDER_COPY_OFFSET, stored));
    if (request.size_class == SIZE_40)
      return DotGlyph{columns, ROWS_213_40, column_bytes, GlyphOrientation::vertical, dropped};
    return DotGlyph{pixels, pixels, column_bytes, GlyphOrientation::vertical, 0};
  }
};

std::vector<DotNameAttempt> names(const DotDriver& self, const FontSettings& s,
                                  const std::string& program_dir, int n) {
  return {name_attempt(self,
                       pc::dos_upper(with_program_dir(program_dir, s.ucdos_name_head) +
                                     one_size_name_part(n) + s.ucdos_name_tail),
                       s.ucdos_name_head)};
}

void record_layout(DotLibraryFile& file, const DotOpening& opening) {
  file.layout_213 = opening.name.find(LAYOUT213_MARK) != std::string_view::npos;
}

const Reader READER;

}  // namespace

const DotDriver& ucdos_driver() {
  static const DotDriver driver{.family = "ucdos",
                                .first_library = FIRST_ONE_SIZE_LIBRARY,
                                .last_library = LAST_ONE_SIZE_LIBRARY,
                                .slots = ONE_SIZE_SLOTS,
                                .names = names,
                                .opened = record_layout,
                                .reader = &READER};
  return driver;
}

}  // namespace font
