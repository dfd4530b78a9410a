// Reading one outline glyph: its index entry and data in the open vector
// or curve library, or in QIVOFONT.DAT (single-byte characters, row 0xAD,
// the table lines of row 0xA9, components), decoding it into contours and
// handing them to fill_outline.
#include <algorithm>
#include <optional>

#include "font/detail/font_selection.h"
#include "font/detail/library_file.h"
#include "font/detail/outline_draw.h"
#include "font/detail/outline_library.h"
#include "font/outline/decoders.h"
#include "font/outline/font_data_layout.h"
#include "font/outline/round_div.h"
#include "pc/machine/machine.h"

namespace font {
namespace {

constexpr uint32_t MIN_DATA_OFFSET = 2538;
constexpr uint32_t VECTOR_OFFSET_LIMIT = 4000000;
constexpr uint32_t WPS_OFFSET_LIMIT = 5000000;
constexpr uint32_t MAX_GLYPH_BYTES = 998;
constexpr uint32_t UCDOS_OFFSET_MASK = 0x0FFFFFFF;
constexpr int FIRST_POINT_LIST_CODE = 21;
constexpr int LAST_WPS_INDEX = 6767;
constexpr int LAST_WPS_SYMBOL_INDEX = 831;
constexpr int KING_SYMBOL_INDEX_SHIFT = 940;
constexpr uint32_t KING_BASE = 48;
constexpr int ROW_GLYPHS = 94;
constexpr uint8_t FIRST_CHINESE_ROW = 0xB0;
constexpr uint8_t FIRST_ROW = 0xA1;
constexpr uint8_t ROW_AD = 0xAD;
constexpr int LAST_COMPONENT_LIBRARY = 5;

// The WPS NT library's glyph tables by library number (1 = symbols).
constexpr uint32_t NT_BASES[6] = {0, 2097152, 2180949, 2758294, 3475745, 4196849};
// Component tables by table entry (library number, or + 4 for WPS NT and
// King files above the symbols).
constexpr uint32_t COMPONENT_BASES[10] = {49117,  25325,  482818, 602543, 599124,
                                          395367, 498799, 602543, 599136, 395402};

uint32_t le16(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8;
}
uint32_t le24(const uint8_t* p) {
  return le16(p) | uint32_t{p[2]} << 16;
}
uint32_t le32(const uint8_t* p) {
  return le24(p) | uint32_t{p[3]} << 24;
}

uint8_t rotl3(uint8_t b) {
  return static_cast<uint8_t>(b << 3 | b >> 5);
}
uint8_t rotr3(uint8_t b) {
  return static_cast<uint8_t>(b >> 3 | b << 5);
}

void unscramble(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b ^= FONT_DATA_MASK;
}

struct GlyphData {
  uint32_t offset = 0;
  uint32_t length = 0;
};

pc::Dos& dos_of(ServiceState& state) {
  return state.machine->dos();
}

// The glyph index of a character: from row 0xB0 for Chinese characters,
// from row 0xA1 for the symbols.
int glyph_index_of(uint16_t code) {
  int hi = code >> 8, lo = code & 0xFF;
  if (lo < FIRST_ROW || lo > 0xFE || hi < FIRST_ROW) return -1;
  int first = hi >= FIRST_CHINESE_ROW ? FIRST_CHINESE_ROW : FIRST_ROW;
  return (hi - first) * ROW_GLYPHS + (lo - FIRST_ROW);
}

CurveScale curve_scale(const FontRequestBlock& block, int unit) {
  int w = block.get(field::width), h = block.get(field::height);
  int rotation = block.get(field::rotation);
  if (rotation == 90 || rotation == 270) std::swap(w, h);
  return CurveScale{w, unit, h, unit};
}

// Reads a glyph's bytes into the work area's data buffer.
std::optional<std::span<uint8_t>> read_data(ServiceState& state, uint16_t handle,
                                            const GlyphData& where, std::size_t limit) {
  OutlineWork& work = outline_work(state);
  std::size_t n = std::min<std::size_t>({where.length, limit, work.data.size()});
  std::span<uint8_t> data(work.data.data(), n);
  std::size_t got = read_font_file_at(dos_of(state), handle, where.offset, data);
  if (got == 0) return std::nullopt;
  return data.first(got);
}

// --- vector libraries ---

std::optional<GlyphData> vector_entry(ServiceState& state, int index) {
  const OutlineLibraryFile& f = state.outline_file;
  std::array<uint8_t, 6> e{};
  GlyphData g;
  if (f.three_byte_index) {
    if (read_font_file_at(dos_of(state), f.handle, static_cast<uint32_t>(index) * 3, e) < 6)
      return std::nullopt;
    g.offset = le24(e.data());
    uint32_t next = le24(e.data() + 3);
    g.length = next > g.offset ? next - g.offset : 0;
  } else {
    if (read_font_file_at(dos_of(state), f.handle, static_cast<uint32_t>(index) * 6, e) < 6)
      return std::nullopt;
    g.offset = le32(e.data());
    g.length = le16(e.data() + 4);
  }
  if (g.length < 1 || g.length > MAX_GLYPH_BYTES || g.offset < MIN_DATA_OFFSET ||
      g.offset >= VECTOR_OFFSET_LIMIT)
    return std::nullopt;
  return g;
}

// Puts a vector glyph's point list into the work area.
int load_vector_points(OutlineWork& work, std::span<const uint8_t> data, bool point_list) {
  if (point_list) {
    std::size_t words = std::min(data.size() / 2, work.vector_list.size() - 1);
    for (std::size_t i = 0; i < words; ++i)
      work.vector_list[i] = static_cast<uint16_t>(le16(&data[2 * i]));
    work.vector_list[words] = 0;
    return static_cast<int>(words + 1);
  }
  DecodeResult r = decode_vector_strokes(data, work.vector_list);
  return r.written > 1 ? static_cast<int>(r.written) : OUTLINE_BAD_DATA;
}

int draw_vector_points(ServiceState& state, FontRequestBlock& block, int unit, char overlap,
                       int y_base) {
  OutlineWork& work = outline_work(state);
  work.points[0] = VECTOR_MARK;
  OutlineGlyph glyph{true, unit, overlap, y_base, 0};
  int filled = fill_outline(state, block, glyph);
  return filled < 0 ? filled : 1;
}

int read_vector_glyph(ServiceState& state, FontRequestBlock& block, int t, int index) {
  std::optional<GlyphData> where = vector_entry(state, index);
  if (!where) return OUTLINE_MISSING;
  std::optional<std::span<uint8_t>> data =
      read_data(state, state.outline_file.handle, *where, MAX_GLYPH_BYTES);
  if (!data) return OUTLINE_FILE_ERROR;
  const OutlineTypeface& face = OUTLINE_TYPEFACE_TABLE[static_cast<std::size_t>(t)];
  OutlineWork& work = outline_work(state);
  int words = load_vector_points(work, *data, face.code >= FIRST_POINT_LIST_CODE);
  if (words <= 0) return words;
  int overlap = state.curve_style[static_cast<std::size_t>(t)].overlap;
  int drawn = draw_vector_points(state, block, face.unit, static_cast<char>(overlap), 0);
  return drawn < 0 ? drawn : words;
}

// --- curve libraries ---

// Interprets the command stream in the work area and fills it.
int draw_curve_stream(ServiceState& state, FontRequestBlock& block, std::size_t length,
                      const CurveScale& scale, const ComponentSource& components, int unit,
                      char overlap, int y_base) {
  OutlineWork& work = outline_work(state);
  int words = interpret_with_retries(work.stream, length, scale, block.get(field::width),
                                     block.get(field::height), components, work.points);
  if (words <= 0) return words;
  OutlineGlyph glyph{false, unit, overlap, y_base, length};
  int filled = fill_outline(state, block, glyph);
  return filled < 0 ? filled : words;
}

int read_ucdos_glyph(ServiceState& state, FontRequestBlock& block, int t, int index) {
  const OutlineLibraryFile& f = state.outline_file;
  std::array<uint8_t, 6> e{};
  if (read_font_file_at(dos_of(state), f.handle, static_cast<uint32_t>(index) * 6, e) < 6)
    return OUTLINE_MISSING;
  GlyphData where{le32(e.data()) & UCDOS_OFFSET_MASK, le16(e.data() + 4)};
  OutlineWork& work = outline_work(state);
  std::size_t length = 0;
  if (where.length != 0) {
    std::optional<std::span<uint8_t>> data = read_data(state, f.handle, where, OUTLINE_DATA_BYTES);
    if (!data) return OUTLINE_FILE_ERROR;
    length = decode_ucdos_curve(*data, work.stream).written;
  }
  const CurveStyle& style = state.curve_style[static_cast<std::size_t>(t)];
  return draw_curve_stream(state, block, length, curve_scale(block, style.unit_size), {},
                           style.unit_size, style.overlap, 0);
}

// Where a WPS file's tables start: 0, 48 past the King signature, or the
// WPS NT library's table of this library number.
uint32_t wps_file_base(const OutlineLibraryFile& f, int library) {
  if (f.king) return KING_BASE;
  if (f.wps_nt) return NT_BASES[std::clamp(library, 1, 5)];
  return 0;
}

// One 3-byte entry of a WPS table at file position `position`.
uint32_t wps_entry_value(const OutlineLibraryFile& f, const uint8_t* e, uint32_t position) {
  if (!f.king) return le24(e);
  uint32_t low = static_cast<uint32_t>(rotl3(e[0]) | rotr3(e[1]) << 8);
  uint32_t wraps = 0;
  for (uint16_t w : f.king_wraps)
    if (w != KING_WRAP_UNUSED && w <= position) ++wraps;
  return wraps << 16 | low;
}

std::optional<GlyphData> wps_entry(ServiceState& state, uint32_t file_base, uint32_t position) {
  const OutlineLibraryFile& f = state.outline_file;
  std::array<uint8_t, 6> e{};
  if (read_font_file_at(dos_of(state), f.handle, position, e) < 6) return std::nullopt;
  uint32_t here = wps_entry_value(f, e.data(), position);
  uint32_t next = wps_entry_value(f, e.data() + 3, position + 3);
  GlyphData g{file_base + here, next > here ? next - here : 0};
  if (g.length < 1 || g.length > MAX_GLYPH_BYTES || g.offset < MIN_DATA_OFFSET ||
      g.offset >= WPS_OFFSET_LIMIT)
    return std::nullopt;
  return g;
}

// Decodes a WPS glyph's data into the command stream at `out`.
std::size_t decode_wps_at(ServiceState& state, uint16_t handle, const GlyphData& where,
                          std::span<uint8_t> out, bool scrambled) {
  std::optional<std::span<uint8_t>> data = read_data(state, handle, where, MAX_GLYPH_BYTES);
  if (!data) return 0;
  if (scrambled) unscramble(*data);
  return decode_wps_curve(*data, out).written;
}

// QIVOFONT.DAT's components (library 0).
std::size_t font_data_component(ServiceState& state, int n, std::span<uint8_t> out) {
  if (!state.font_data || n < 0) return 0;
  std::array<uint8_t, 6> e{};
  uint32_t position = DAT_COMPONENT_ENTRIES + 3 * static_cast<uint32_t>(n);
  if (read_font_file_at(dos_of(state), *state.font_data, position, e) < 6) return 0;
  unscramble(e);
  uint32_t here = le16(e.data()), next = le16(e.data() + 3);
  if (next <= here || next - here > MAX_GLYPH_BYTES) return 0;
  GlyphData where{DAT_SINGLE_BYTE_OUTLINES + here, next - here};
  return decode_wps_at(state, *state.font_data, where, out, true);
}

// A WPS file's components, for library number `library` (1 to 5).
std::size_t wps_component(ServiceState& state, int library, int n, std::span<uint8_t> out) {
  const OutlineLibraryFile& f = state.outline_file;
  if (n < 0) return 0;
  int entry = library > 1 && (f.wps_nt || f.king) ? library + 4 : library;
  uint32_t base = wps_file_base(f, library);
  uint32_t position = base + COMPONENT_BASES[entry] + 3 * static_cast<uint32_t>(n);
  std::optional<GlyphData> where = wps_entry(state, base, position);
  if (!where) return 0;
  return decode_wps_at(state, f.handle, *where, out, false);
}

ComponentSource wps_components(ServiceState& state, int library) {
  if (library < 1 || library > LAST_COMPONENT_LIBRARY) return {};
  return [&state, library](int n, std::span<uint8_t> out) {
    return wps_component(state, library, n, out);
  };
}

ComponentSource font_data_components(ServiceState& state) {
  return [&state](int n, std::span<uint8_t> out) { return font_data_component(state, n, out); };
}

int read_wps_glyph(ServiceState& state, FontRequestBlock& block, int t, int index) {
  const OutlineLibraryFile& f = state.outline_file;
  bool symbols = t == SYMBOL_OUTLINE_TYPEFACE;
  if (index < 0 || index > (symbols ? LAST_WPS_SYMBOL_INDEX : LAST_WPS_INDEX))
    return OUTLINE_OUT_OF_RANGE;
  const CurveStyle& style = state.curve_style[static_cast<std::size_t>(t)];
  int library = symbols ? 1 : t + 2;
  OutlineWork& work = outline_work(state);
  std::size_t length = 0;
  if (t == REPLACED_TYPEFACE && index == REPLACED_GLYPH) {
    if (!state.font_data) return OUTLINE_MISSING;
    GlyphData where{DAT_REPLACEMENT_GLYPH, DAT_REPLACEMENT_BYTES};
    length = decode_wps_at(state, *state.font_data, where, work.stream, false);
  } else {
    if (symbols && f.king) index += KING_SYMBOL_INDEX_SHIFT;
    uint32_t base = wps_file_base(f, library);
    std::optional<GlyphData> where =
        wps_entry(state, base, base + 3 * static_cast<uint32_t>(index));
    if (!where) return OUTLINE_MISSING;
    length = decode_wps_at(state, f.handle, *where, work.stream, false);
    if (length == 0) return OUTLINE_BAD_DATA;
  }
  return draw_curve_stream(state, block, length, curve_scale(block, style.unit_size),
                           wps_components(state, library), style.unit_size, style.overlap, 0);
}

// --- QIVOFONT.DAT ---

int read_row_ad_glyph(ServiceState& state, FontRequestBlock& block) {
  if (!state.font_data) return OUTLINE_MISSING;
  int lo = block.get(field::char_code) & 0xFF;
  if (lo < FIRST_ROW || lo > ROW_AD_LAST_TRAIL) return OUTLINE_OUT_OF_RANGE;
  std::array<uint8_t, 3> e{};
  uint32_t position = DAT_ROW_AD_OUTLINES + 3 * static_cast<uint32_t>(lo - FIRST_ROW);
  if (read_font_file_at(dos_of(state), *state.font_data, position, e) < 3)
    return OUTLINE_FILE_ERROR;
  GlyphData where{DAT_ROW_AD_OUTLINES + le16(e.data()), e[2]};
  if (where.length == 0 || where.offset + where.length > DAT_ROW_AD_END) return OUTLINE_MISSING;
  OutlineWork& work = outline_work(state);
  std::size_t length = decode_wps_at(state, *state.font_data, where, work.stream, true);
  if (length == 0) return OUTLINE_BAD_DATA;
  return draw_curve_stream(state, block, length, curve_scale(block, DAT_OUTLINE_UNIT),
                           font_data_components(state), DAT_OUTLINE_UNIT, 'N', 0);
}

// How far a single-byte glyph is lowered, in 128ths of its height.
int lowering_of(int c) {
  if (c >= 'A' && c <= 'Z') return 7;
  if (c >= '0' && c <= '9') return 5;
  if (c == '_') return 57;
  return 4;
}

struct SingleByteFace {
  int face = 0;
  bool monospaced = false;
};

SingleByteFace single_byte_face(int typeface) {
  if (typeface < DAT_SINGLE_BYTE_FACES) return {typeface, false};
  if (typeface == DAT_SINGLE_BYTE_FACES) return {0, true};
  if (typeface <= 2 * DAT_SINGLE_BYTE_FACES) return {typeface - DAT_SINGLE_BYTE_FACES - 1, true};
  return {0, false};
}

}  // namespace

int draw_outline_glyph(ServiceState& state, FontRequestBlock& block, int t) {
  uint16_t code = block.get(field::char_code);
  if (is_special_symbol(code)) return read_row_ad_glyph(state, block);
  if (t < 0 || t >= OUTLINE_TYPEFACES) return OUTLINE_MISSING;
  if (state.current_outline != t && !open_outline_library(state, t)) return OUTLINE_FILE_ERROR;
  int index = glyph_index_of(code);
  if (index < 0) return OUTLINE_OUT_OF_RANGE;
  int result = OUTLINE_MISSING;
  switch (state.outline_kind[static_cast<std::size_t>(t)]) {
    case OUTLINE_UCDOS_CURVE:
      result = read_ucdos_glyph(state, block, t, index);
      break;
    case OUTLINE_WPS_CURVE:
      result = read_wps_glyph(state, block, t, index);
      break;
    default:
      result = read_vector_glyph(state, block, t, index);
      break;
  }
  block.set(field::shift_x, 0);
  block.set(field::shift_y, 0);
  return result;
}

bool draw_table_line_glyph(ServiceState& state, FontRequestBlock& block) {
  if (!state.font_data) return false;
  int lo = block.get(field::char_code) & 0xFF;
  std::array<uint8_t, 6> e{};
  uint32_t position = DAT_TABLE_LINE_INDEX + 3 * static_cast<uint32_t>(lo);
  if (read_font_file_at(dos_of(state), *state.font_data, position, e) < 6) return false;
  GlyphData where{le24(e.data()), 0};
  uint32_t next = le24(e.data() + 3);
  if (where.offset == 0 || next <= where.offset || next - where.offset > MAX_GLYPH_BYTES)
    return false;
  where.length = next - where.offset;
  std::optional<std::span<uint8_t>> data =
      read_data(state, *state.font_data, where, MAX_GLYPH_BYTES);
  if (!data) return false;
  OutlineWork& work = outline_work(state);
  if (load_vector_points(work, *data, false) <= 0) return false;
  draw_vector_points(state, block, TABLE_LINE_UNIT, 0, 0);
  return true;
}

int read_single_byte_outline(ServiceState& state, FontRequestBlock& block, int c) {
  if (!state.font_data) return OUTLINE_MISSING;
  if (c < 0x21 || c >= 0x21 + DAT_SINGLE_BYTE_CHARS) return OUTLINE_OUT_OF_RANGE;
  int typeface = block.get(field::typeface);
  SingleByteFace face = single_byte_face(typeface);
  OutlineWork& work = outline_work(state);
  uint16_t handle = *state.font_data;

  int w = 0;
  std::size_t length = 0;
  if (c == '$' && typeface < DAT_SINGLE_BYTE_FACES + 1) {
    std::span<uint8_t> stream(work.stream.data(), DAT_DOLLAR_BYTES);
    length = read_font_file_at(dos_of(state), handle, DAT_DOLLAR_STREAM, stream);
    unscramble(stream.first(length));
    w = DAT_DOLLAR_WIDTH;
  } else {
    std::array<uint8_t, 6> e{};
    uint32_t entry = static_cast<uint32_t>(face.face * DAT_SINGLE_BYTE_CHARS + c - 0x21);
    if (read_font_file_at(dos_of(state), handle, DAT_SINGLE_BYTE_OUTLINES + 3 * entry, e) < 6)
      return OUTLINE_FILE_ERROR;
    uint32_t here = le16(e.data()), next = le16(e.data() + 3);
    w = e[2];
    if (next < here || next - here > MAX_GLYPH_BYTES) return OUTLINE_MISSING;
    if (next > here) {
      GlyphData where{DAT_SINGLE_BYTE_OUTLINES + here, next - here};
      length = decode_wps_at(state, handle, where, work.stream, true);
    }
  }

  uint16_t flags = block.get(field::flags);
  if (flags & FLAG_OUTLINE_DATA)
    block.set(field::flags, 0x1000);
  else
    limit_glyph_size(block);

  uint16_t width = block.get(field::width);
  int16_t shift_x = block.get_signed(field::shift_x);
  int height = block.get(field::height);
  int y_base = round_div(height, lowering_of(c), DAT_OUTLINE_UNIT);
  CurveScale scale = curve_scale(block, DAT_OUTLINE_UNIT);
  if (face.monospaced) {
    if (w < 64)
      block.set(field::shift_x,
                static_cast<uint16_t>(shift_x + round_div((64 - w) / 2, width, 128)));
    scale.x_scale = scale.x_scale * 63 / std::max(w, 64);
    block.set(field::width, static_cast<uint16_t>(width / 2));
    block.set(field::advance, 0);
  } else {
    scale.x_unit = std::max(w, DAT_OUTLINE_UNIT);
    block.set(field::advance, static_cast<uint16_t>(round_div(std::min(w, 128), width, 128)));
  }
  int result = draw_curve_stream(state, block, length, scale, font_data_components(state),
                                 DAT_OUTLINE_UNIT, 'N', y_base);
  block.set(field::width, width);
  block.set(field::shift_x, static_cast<uint16_t>(shift_x));
  return result;
}

}  // namespace font
