#include "font/detail/string_glyph.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "font/detail/glyph_cache.h"
#include "font/detail/library_file.h"
#include "font/detail/placement.h"
#include "formats/pcx.h"
#include "pc/dos/stream.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr int COMPOSITION_MIN = 256;
constexpr uint8_t FIRST_LEAD = 0xA1, LAST_LEAD = 0xF7;
constexpr uint8_t FIRST_TRAIL = 0xA1, LAST_TRAIL = 0xFE;
constexpr uint8_t LEAD_STAND_IN = 0xA1, TRAIL_STAND_IN = 0xF6;

constexpr std::size_t PICTURE_TEXT_MAX = 80;
constexpr int PICTURE_LINES = 256;
constexpr int PICTURE_WINDOW_BYTES = 32;
constexpr int PICTURE_LINE_SLACK = 256;

struct ParameterRange {
  char letter;
  int absent;
  int low;
  int high;
  bool part;  // a part size: magnitude in range, sign kept, 0 gives 5
};
// Values count in 64ths: W and H default to 64, the full composition size, while 0 for the others
// means no cut and no move.
constexpr ParameterRange PARAMETERS[] = {
    {'W', 64, 12, 64, false}, {'H', 64, 12, 64, false}, {'L', 0, 5, 57, true},
    {'R', 0, 5, 57, true},    {'U', 0, 5, 57, true},    {'D', 0, 5, 57, true},
    {'X', 0, -57, 57, false}, {'Y', 0, -57, 57, false},
};

// Reads past the end give 0, which also ends the parameters, so the scans below need no bounds
// check of their own.
uint8_t byte_at(std::span<const uint8_t> text, std::size_t i) {
  return i < text.size() ? text[i] : 0;
}

bool ends_parameters(uint8_t b) {
  return b == 0 || b >= 0x80;
}

// The output bitmap of the block, when the whole of it lies where a far
// pointer reaches and fits the work area.
struct Output {
  uint32_t start = 0;
  int stride = 0;
  int rows = 0;
  std::size_t size() const { return static_cast<std::size_t>(stride) * rows; }
};

// FFFF:0000 plus 64 KB: the first linear address that a real-mode far pointer cannot reach.
constexpr uint32_t END_OF_MEMORY = 0xFFFF0 + 0x10000;

std::optional<Output> output_of(const fontproto::FontRequestBlock& block) {
  Output o{block.out_bitmap().linear(), block.get(fontproto::field::OUT_ROW_BYTES),
           block.get(fontproto::field::OUT_ROWS)};
  if (o.stride == 0 || o.rows == 0 || o.size() > WORK_AREA_SIZE) return std::nullopt;
  if (o.start + o.size() > END_OF_MEMORY) return std::nullopt;
  return o;
}

// Keeps the offset below 16 until the segment reaches FFFFh, after which only the offset grows:
// 100010h becomes FFFF:0020. The limit checked in output_of keeps that offset within 16 bits.
pc::FarPtr normalised(uint32_t linear) {
  uint16_t segment = static_cast<uint16_t>(std::min<uint32_t>(linear >> 4, 0xFFFF));
  return {segment, static_cast<uint16_t>(linear - uint32_t{segment} * 16)};
}

void read_output(ServiceState& state, const Output& o, std::span<uint8_t> into) {
  state.machine->memory().read(normalised(o.start), into.first(o.size()));
}
void write_output(ServiceState& state, const Output& o, std::span<const uint8_t> from) {
  state.machine->memory().write(normalised(o.start), from.first(o.size()));
}
void clear_output(ServiceState& state, const Output& o) {
  state.machine->memory().fill(normalised(o.start), 0, o.size());
}

// --- pixels of the work image ---

bool pixel(const CutBitmap& b, int row, int column) {
  // Pixels outside the image count as blank, so the boundary walk may look past the edges.
  if (row < 0 || column < 0 || row >= b.rows || column >= 8 * b.stride) return false;
  return (b.bits[static_cast<std::size_t>(row * b.stride + column / 8)] >> (7 - column % 8)) & 1;
}

// Both ends are included and clamped to the row, so callers may pass a last column beyond it; a
// last before first clears nothing.
void clear_columns(std::span<uint8_t> row, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(row.size()) * 8 - 1);
  for (int x = first; x <= last; ++x)
    row[static_cast<std::size_t>(x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
}

void set_columns(std::span<uint8_t> row, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(row.size()) * 8 - 1);
  for (int x = first; x <= last; ++x)
    row[static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

bool any_set(std::span<const uint8_t> row, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(row.size()) * 8 - 1);
  for (int x = first; x <= last; ++x)
    if ((row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1) return true;
  return false;
}

std::span<uint8_t> row_of(CutBitmap& b, int r) {
  return b.bits.subspan(static_cast<std::size_t>(r) * b.stride, static_cast<std::size_t>(b.stride));
}

// --- the part cut, the moves ---

void clear_rows(CutBitmap& b, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, b.rows - 1);
  for (int r = first; r <= last; ++r) std::ranges::fill(row_of(b, r), uint8_t{0});
}

// Only the first nonzero parameter in the order L, R, U, D takes effect. A positive one cuts
// straight across; a negative one also spares the strokes beyond the cut that are joined to the
// kept side. Positions are 64ths of the component's own size: L32 at a width of 256 clears from
// column 128 on.
void cut_part(CutBitmap& b, std::span<const uint8_t> text, std::size_t position, int w, int h) {
  int rows = std::min(h, b.rows);
  int L = read_component_parameter(text, position, 'L');
  int R = read_component_parameter(text, position, 'R');
  int U = read_component_parameter(text, position, 'U');
  int D = read_component_parameter(text, position, 'D');
  if (L > 0) {
    int s = L * w / 64;
    for (int r = 0; r < rows; ++r) clear_columns(row_of(b, r), s, w);
  } else if (L < 0) {
    int s = -L * w / 64;
    // L-32 at a width of 256 gives s = 128: runs from column 128 on stay only if their outline
    // reaches column 127 or less.
    cut_joined_strokes(b, 0, rows, s, w, CutTest::column_at_most, s - 1);
  } else if (R > 0) {
    int e = (64 - R) * w / 64;
    for (int r = 0; r < rows; ++r) clear_columns(row_of(b, r), 0, e);
  } else if (R < 0) {
    // R is negative here, so adding it gives the same edge as the straight cut: R-32 at a width of
    // 256 looks at columns 0 to 127 and keeps what reaches column 128.
    int e = (64 + R) * w / 64;
    cut_joined_strokes(b, 0, rows, 0, e, CutTest::column_at_least, e);
  } else if (U > 0) {
    clear_rows(b, U * h / 64, b.rows - 1);
  } else if (U < 0) {
    int s = -U * h / 64;
    cut_joined_strokes(b, s, rows, 0, w, CutTest::row_at_most, s - 1);
  } else if (D > 0) {
    clear_rows(b, 0, (64 - D) * h / 64 - 1);
  } else if (D < 0) {
    int e = (64 + D) * h / 64;
    cut_joined_strokes(b, 0, std::min(e, b.rows), 0, w, CutTest::row_at_least, e);
  }
}

// A positive n moves to the right; bits pushed past either end are lost. The separate buffer keeps
// bits that were already moved from being read again.
void shift_row(std::span<uint8_t> row, int n) {
  int bits = static_cast<int>(row.size()) * 8;
  std::vector<uint8_t> moved(row.size(), 0);
  for (int x = 0; x < bits; ++x) {
    int to = x + n;
    if (to < 0 || to >= bits) continue;
    if ((row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1)
      moved[static_cast<std::size_t>(to / 8)] |= static_cast<uint8_t>(0x80 >> (to % 8));
  }
  std::ranges::copy(moved, row.begin());
}

// Offsets are 64ths of the composition, not of the component: X16 with Wc 256 moves 64 pixels to
// the right, and a positive Y moves down.
void move_component(CutBitmap& b, std::span<const uint8_t> text, std::size_t position, int h,
                    int Wc, int Hc) {
  int X = read_component_parameter(text, position, 'X');
  int Y = read_component_parameter(text, position, 'Y');
  if (X != 0) {
    int n = X * Wc / 64;
    for (int r = 0; r < std::min(h, b.rows); ++r) shift_row(row_of(b, r), n);
  }
  if (Y != 0) {
    // Limited to the image height, so that a larger move just leaves the image blank instead of
    // running outside it.
    int k = std::min(std::abs(Y) * Hc / 64, b.rows);
    std::size_t bytes = static_cast<std::size_t>(k) * b.stride;
    std::size_t all = static_cast<std::size_t>(b.rows) * b.stride;
    std::span<uint8_t> image = b.bits.first(all);
    if (Y > 0) {
      // The ranges overlap, so a move down must copy from the end and a move up from the start.
      std::copy_backward(image.begin(), image.end() - static_cast<std::ptrdiff_t>(bytes),
                         image.end());
      std::fill_n(image.begin(), bytes, uint8_t{0});
    } else {
      std::copy(image.begin() + static_cast<std::ptrdiff_t>(bytes), image.end(), image.begin());
      std::fill(image.end() - static_cast<std::ptrdiff_t>(bytes), image.end(), uint8_t{0});
    }
  }
}

// --- the picture insert ---

int picture_column(std::string_view t) {
  std::size_t comma = t.find(',');
  if (comma == std::string_view::npos) return 0;
  int c = 0;
  for (std::size_t i = comma + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    c = std::min(c * 10 + (t[i] - '0'), 0xFFFF);
  return c;
}

// The text after ^&, cut at 80 bytes, its first ')' and its first ','.
std::string_view picture_text(std::span<const uint8_t> text, std::size_t from) {
  // Only a zero byte or the 80-byte limit ends the text here. The ')' and ',' stay in, because
  // insert_picture reads the column after the comma and draw_component_string needs them to
  // shorten the text.
  std::size_t end = from;
  while (end < text.size() && text[end] != 0 && end - from < PICTURE_TEXT_MAX) ++end;
  std::string_view t(reinterpret_cast<const char*>(text.data()) + from, end - from);
  return t;
}

// Returns 0 with the output untouched when there is no name, no file or no one-plane PCX header;
// once the header is accepted the answer is 1. The first byte of the text is skipped: "(A.PCX,4)"
// opens A.PCX and shows it from byte 4 of each line. With '%' as the second byte, the first three
// are dropped and the program directory goes in front.
int insert_picture(ServiceState& state, std::string_view whole, const Output& o) {
  std::string_view t = whole.substr(0, std::min(whole.find(')'), whole.size()));
  int column = picture_column(t);
  t = t.substr(0, std::min(t.find(','), t.size()));
  std::string name;
  if (t.size() > 1 && t[1] == '%')
    name = state.program_dir + std::string(t.size() > 3 ? t.substr(3) : std::string_view());
  else if (t.size() > 1)
    name = std::string(t.substr(1));
  if (name.empty()) return 0;
  pc::Dos& dos = state.machine->dos();
  std::optional<uint16_t> handle = open_font_file(dos, name);
  if (!handle) return 0;
  std::unique_ptr<pc::Stream> in = pc::Stream::from_handle(dos, *handle, "rb");
  formats::PcxHeaderBytes header{};
  if (!formats::read_pcx_header(*in, header) || header[formats::PCX_OFFSET_PLANES] != 1) {
    in->close();
    close_font_file(dos, *handle);
    return 0;
  }
  int p = formats::pcx_bytes_per_line(header);
  // The column can be as high as FFFFh, so the extra 64 KB and the slack keep the 32-byte window
  // inside the buffer however short the picture's lines are.
  std::vector<uint8_t> line(static_cast<std::size_t>(p) + PICTURE_LINE_SLACK + 0x10000);
  pc::Memory& memory = state.machine->memory();
  int copied = std::min(PICTURE_WINDOW_BYTES, o.stride);
  for (int i = 0; i < PICTURE_LINES && i < o.rows; ++i) {
    // Without this, bytes that the decoder does not store could show the line before.
    std::fill(line.begin(), line.end(), uint8_t{0});
    // A line that fails to decode ends the picture early; the rows already written stay and the
    // result is still 1.
    if (formats::decode_pcx_line(*in, line.data(), p) != formats::PCX_LINE_OK) break;
    std::span<const uint8_t> window =
        std::span(line).subspan(static_cast<std::size_t>(column), static_cast<std::size_t>(copied));
    memory.write(normalised(o.start + static_cast<uint32_t>(i * o.stride)), window);
  }
  in->close();
  close_font_file(dos, *handle);
  return 1;
}

// --- finishing ---

void scale_composition(ServiceState& state, fontproto::FontRequestBlock& block, const Output& o,
                       int Wc, int Hc) {
  int w = std::min(Wc, 8 * o.stride);
  int h = std::min(Hc, o.rows);
  // Turning works on a square grid of 8 x 8 blocks: the source gets a
  // stride as wide as that grid, in the work area.
  int grid = std::max((w + 7) / 8, (h + 7) / 8);
  std::size_t needed = static_cast<std::size_t>(grid) * 8 * grid;
  std::vector<uint8_t> composition(o.size());
  read_output(state, o, composition);
  if (needed > WORK_AREA_SIZE) return;
  std::vector<uint8_t>& work = state.work_area;
  std::fill(work.begin(), work.end(), uint8_t{0});
  int row_bytes = (w + 7) / 8;
  for (int y = 0; y < h; ++y)
    std::copy_n(composition.begin() + static_cast<std::ptrdiff_t>(y) * o.stride, row_bytes,
                work.begin() + static_cast<std::ptrdiff_t>(y) * grid);
  clear_output(state, o);
  DotGlyph glyph;
  glyph.width = w;
  glyph.height = h;
  glyph.row_bytes = grid;
  place_glyph(state, block, glyph);
}

void draw_placeholder(fontproto::FontRequestBlock& block, const GlyphDrawer& draw_glyph) {
  uint16_t status = block.get(fontproto::field::STATUS);
  uint16_t advance = block.get(fontproto::field::ADVANCE);
  block.set(fontproto::field::CHAR_CODE, STRING_PLACEHOLDER_CODE);
  draw_glyph(block);
  block.set(fontproto::field::STATUS, status);
  block.set(fontproto::field::ADVANCE, advance);
}

}  // namespace

// Looks for the letter from position up to the next zero or high byte, so it never reads into the
// next component. The letter must be upper case, which the text already is. "L-3" gives -5, since
// a part keeps its sign and has its magnitude raised to 5; "X-80" gives -57 and "W5" gives 12. An
// unknown letter gives 0.
int read_component_parameter(std::span<const uint8_t> text, std::size_t position, char letter) {
  const ParameterRange* range = nullptr;
  for (const ParameterRange& r : PARAMETERS)
    if (r.letter == letter) range = &r;
  if (!range) return 0;
  std::size_t i = position;
  while (!ends_parameters(byte_at(text, i)) && byte_at(text, i) != static_cast<uint8_t>(letter))
    ++i;
  if (ends_parameters(byte_at(text, i))) return range->absent;
  ++i;
  while (byte_at(text, i) == ' ') ++i;
  bool negative = false;
  if (byte_at(text, i) == '-' || byte_at(text, i) == '+') negative = byte_at(text, i++) == '-';
  int value = 0;
  // The cap keeps a long run of digits from overflowing; it lies far above every range, so the
  // clamping below gives the same result.
  for (uint8_t b = byte_at(text, i); b >= '0' && b <= '9'; b = byte_at(text, ++i))
    value = std::min(value * 10 + (b - '0'), 9999);
  if (!range->part) return std::clamp(negative ? -value : value, range->low, range->high);
  int magnitude = std::clamp(value == 0 ? range->low : value, range->low, range->high);
  return negative ? -magnitude : magnitude;
}

// Walks along the outline of the stroke at the start pixel, through its eight neighbours, and
// returns 1 as soon as a pixel it steps on passes the test. It returns 0 on coming back to the
// start, or when the step limit runs out. The start pixel itself is not tested before the first
// step.
int trace_stroke_boundary(const CutBitmap& bitmap, int row, int column, CutTest test, int limit) {
  // Directions run clockwise: 0 left, 2 up, 4 right, 6 down. NEXT_SEARCH turns the search back
  // towards the outside after each step, so the walk hugs the edge: after a step right (4) it
  // looks up (2) first.
  constexpr int STEP_ROW[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  constexpr int STEP_COLUMN[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  constexpr int NEXT_SEARCH[8] = {6, 6, 0, 0, 2, 2, 4, 4};
  auto passes = [&](int r, int c) {
    switch (test) {
      case CutTest::row_at_least:
        return r >= limit;
      case CutTest::row_at_most:
        return r <= limit;
      case CutTest::column_at_least:
        return c >= limit;
      case CutTest::column_at_most:
        return c <= limit;
    }
    return false;
  };
  // A walk that never comes back to its start (a start pixel inside a
  // stroke's corner) ends after visiting every boundary pixel twice over.
  const long steps = 16L * bitmap.rows * bitmap.stride * 8 + 16;
  int r = row, c = column, d = 1;
  for (long n = 0; n < steps; ++n) {
    int k = 0;
    while (k < 8 && !pixel(bitmap, r + STEP_ROW[(d + k) % 8], c + STEP_COLUMN[(d + k) % 8])) ++k;
    // A pixel without neighbours is joined to nothing, so its stroke cannot reach the kept side.
    if (k == 8) return 0;
    int direction = (d + k) % 8;
    r += STEP_ROW[direction];
    c += STEP_COLUMN[direction];
    d = NEXT_SEARCH[direction];
    if (passes(r, c)) return 1;
    if (r == row && c == column) return 0;
  }
  return 0;
}

// Goes through the region row by row, ends r1 and c1 excluded, and clears each run of pixels whose
// stroke is not joined to the kept side. A run that touches one in the row above takes over its
// verdict; only a run that touches nothing needs the outline walk.
void cut_joined_strokes(CutBitmap& bitmap, int r0, int r1, int c0, int c1, CutTest test,
                        int limit) {
  r0 = std::max(r0, 0);
  r1 = std::min(r1, bitmap.rows);
  c0 = std::max(c0, 0);
  c1 = std::min(c1, 8 * bitmap.stride);
  if (r0 >= r1 || c0 >= c1) return;
  std::vector<uint8_t> previous_marks(static_cast<std::size_t>(bitmap.stride), 0);
  std::vector<uint8_t> current_marks(previous_marks.size(), 0);
  for (int r = r0; r < r1; ++r) {
    std::ranges::fill(current_marks, uint8_t{0});
    std::span<uint8_t> row = row_of(bitmap, r);
    for (int a = c0; a < c1;) {
      if (!pixel(bitmap, r, a)) {
        ++a;
        continue;
      }
      int b = a;
      while (b + 1 < c1 && pixel(bitmap, r, b + 1)) ++b;
      // One column more on each side lets diagonal contact count as joined.
      int lo = std::max(a - 1, c0), hi = std::min(b + 1, c1 - 1);
      bool keep;
      // Pixels still set in the row above have survived this pass, so the run is kept with them.
      // Rows above r0 were never judged and settle nothing, which is why the first row goes to the
      // walk.
      if (r > r0 && any_set(row_of(bitmap, r - 1), lo, hi))
        keep = true;
      else if (any_set(previous_marks, lo, hi))
        keep = false;
      else
        keep = trace_stroke_boundary(bitmap, r, a, test, limit) == 1;
      if (!keep) {
        clear_columns(row, a, b);
        // The cleared pixels are gone from the bitmap, so the marks are the only way the next row
        // can tell that it continues a removed stroke.
        set_columns(current_marks, a, b);
      }
      a = b + 1;
    }
    std::swap(previous_marks, current_marks);
  }
}

void draw_component_string(ServiceState& state, fontproto::FontRequestBlock& block,
                           const GlyphDrawer& draw_glyph) {
  std::optional<Output> output = output_of(block);
  // Without cache memory there is no save area, and a bitmap larger than
  // the work area cannot be composed: the placeholder stands in.
  if (!cache_holds_memory(state) || !output) return draw_placeholder(block, draw_glyph);
  const Output o = *output;
  pc::Memory& memory = state.machine->memory();

  std::array<uint8_t, STRING_TEXT_SIZE> text{};
  pc::FarPtr source{block.get(fontproto::field::STATUS), block.get(fontproto::field::ADVANCE)};
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    uint8_t b = memory.peek8(source + static_cast<int>(i));
    text[i] = b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
  }

  const uint16_t width = block.get(fontproto::field::WIDTH);
  const uint16_t height = block.get(fontproto::field::HEIGHT);
  const uint16_t rotation = block.get(fontproto::field::ROTATION);
  const int Wc = std::max<int>(width, COMPOSITION_MIN);
  const int Hc = std::max<int>(height, COMPOSITION_MIN);
  block.set(fontproto::field::WIDTH, static_cast<uint16_t>(Wc));
  block.set(fontproto::field::HEIGHT, static_cast<uint16_t>(Hc));
  block.set(fontproto::field::ROTATION, 0);
  const fontproto::FontRequestBlock::Proper saved = block.save_proper();

  std::vector<uint8_t>& work = state.work_area;
  std::fill(work.begin(), work.end(), uint8_t{0});
  const uint32_t save_area = state.cache.save_area;
  cache_transfer(state, std::span(work).first(SAVE_AREA_SIZE), save_area, CacheDirection::to_cache);

  std::size_t cursor = 0;
  bool first = true;
  for (;;) {
    uint8_t lead = byte_at(text, cursor);
    uint8_t trail = byte_at(text, cursor + 1);
    cursor += 2;
    if (first && lead == '^' && trail == '&') {
      std::string_view picture = picture_text(text, cursor);
      if (insert_picture(state, picture, o) == 1) break;
      // The text goes on without what follows the picture's name.
      std::size_t cut = std::min({picture.find(')'), picture.find(','), picture.size()});
      text[cursor + cut] = 0;
    }
    first = false;
    lead = lead >= FIRST_LEAD && lead <= LAST_LEAD ? lead : LEAD_STAND_IN;
    trail = trail >= FIRST_TRAIL && trail <= LAST_TRAIL ? trail : TRAIL_STAND_IN;
    block.set(fontproto::field::CHAR_CODE, static_cast<uint16_t>(lead << 8 | trail));
    block.set(fontproto::field::WIDTH,
              static_cast<uint16_t>(read_component_parameter(text, cursor, 'W') * Wc / 64));
    block.set(fontproto::field::HEIGHT,
              static_cast<uint16_t>(read_component_parameter(text, cursor, 'H') * Hc / 64));
    draw_glyph(block);
    int w = block.get(fontproto::field::WIDTH);
    int h = block.get(fontproto::field::HEIGHT);

    read_output(state, o, work);
    CutBitmap image{std::span(work).first(o.size()), o.stride, o.rows};
    cut_part(image, text, cursor, w, h);
    move_component(image, text, cursor, h, Wc, Hc);
    write_output(state, o, work);

    cache_transfer(state, std::span(work).first(SAVE_AREA_SIZE), save_area,
                   CacheDirection::from_cache);
    std::vector<uint8_t> drawn(o.size());
    read_output(state, o, drawn);
    std::size_t ored = static_cast<std::size_t>(std::min(Hc, o.rows)) * o.stride;
    for (std::size_t i = 0; i < ored; ++i) drawn[i] |= work[i];
    write_output(state, o, drawn);

    while (cursor < text.size() && byte_at(text, cursor) != 0 && byte_at(text, cursor) < 0x80)
      ++cursor;
    if (byte_at(text, cursor) == 0) break;
    read_output(state, o, work);
    cache_transfer(state, std::span(work).first(SAVE_AREA_SIZE), save_area,
                   CacheDirection::to_cache);
    clear_output(state, o);
    block.restore_proper(saved);
  }

  block.set(fontproto::field::WIDTH, width);
  block.set(fontproto::field::HEIGHT, height);
  block.set(fontproto::field::ROTATION, rotation);
  if (Wc != width || Hc != height) scale_composition(state, block, o, Wc, Hc);
  block.set(fontproto::field::STATUS, 0);
  block.set(fontproto::field::ADVANCE, 0);
}

}  // namespace font
