/*
 * Reads WPS curve glyphs through tables of three-byte entries, taking a glyph's length from the
 * distance to the next entry's offset. read_wps_curve_glyph checks the index, finds the entry,
 * decodes the glyph into work.stream and hands back a callback that later fetches components
 * through the same lookup. The index form passed in decides where the tables start, how entries
 * are decoded and which component tables apply.
 */
#include "font/outline/wps_curve_style.h"

#include <array>

#include "font/outline/font_data_layout.h"
#include "font/outline/reader_support.h"

namespace font {
namespace {

constexpr uint32_t WPS_OFFSET_LIMIT = 5000000;
constexpr int LAST_WPS_INDEX = 6767;
constexpr int LAST_WPS_SYMBOL_INDEX = 831;
constexpr int KING_SYMBOL_INDEX_SHIFT = 940;
constexpr int LAST_COMPONENT_LIBRARY = 5;
constexpr int LATER_COMPONENT_TABLES = 4;

// Component tables by table entry (library number, or + 4 for the later
// tables of WPS NT and King files).
constexpr uint32_t COMPONENT_BASES[10] = {49117,  25325,  482818, 602543, 599124,
                                          395367, 498799, 602543, 599136, 395402};

uint8_t rotl3(uint8_t b) {
  return static_cast<uint8_t>(b << 3 | b >> 5);
}
uint8_t rotr3(uint8_t b) {
  return static_cast<uint8_t>(b >> 3 | b << 5);
}

// One 3-byte entry at file position `position`.
uint32_t entry_value(const OutlineLibraryFile& f, bool king, const uint8_t* e, uint32_t position) {
  if (!king) return le24(e);
  // Stored bytes 0x21 and 0x0A become 0x09 and 0x41, so low is 0x4109; the third byte is not used.
  uint32_t low = static_cast<uint32_t>(rotl3(e[0]) | rotr3(e[1]) << 8);
  uint32_t wraps = 0;
  // Each recorded wrap at or before this entry adds 0x10000: after two of them 0x4109 becomes
  // 0x24109.
  for (uint16_t w : f.king_wraps)
    if (w != KING_WRAP_UNUSED && w <= position) ++wraps;
  return wraps << 16 | low;
}

std::optional<GlyphData> table_entry(OutlineSource& source, bool king, uint32_t file_base,
                                     uint32_t position) {
  std::array<uint8_t, 6> e{};
  if (source.library.read_at(position, e) < 6) return std::nullopt;
  uint32_t here = entry_value(source.open, king, e.data(), position);
  // The next entry is decoded at its own position, so a wrap recorded between the two raises next
  // but not here.
  uint32_t next = entry_value(source.open, king, e.data() + 3, position + 3);
  GlyphData g{file_base + here, next > here ? next - here : 0};
  // The offset limits apply after file_base is added, so they bound the place in the file, not the
  // stored value.
  if (g.length < 1 || g.length > MAX_GLYPH_BYTES || g.offset < MIN_DATA_OFFSET ||
      g.offset >= WPS_OFFSET_LIMIT)
    return std::nullopt;
  return g;
}

std::size_t component(OutlineSource& source, const WpsIndexForm& form, int library, int n,
                      std::span<uint8_t> out) {
  if (n < 0) return 0;
  // With the later tables library 3 uses entry 7, while library 1 keeps entry 1. Library 5 reaches
  // entry 9, the last one.
  int entry =
      library > 1 && form.later_component_tables ? library + LATER_COMPONENT_TABLES : library;
  uint32_t position = form.file_base + COMPONENT_BASES[entry] + 3 * static_cast<uint32_t>(n);
  std::optional<GlyphData> where = table_entry(source, form.king, form.file_base, position);
  if (!where) return 0;
  return decode_wps_glyph(source.library, source.work, *where, out, false);
}

// The closure holds the files, not the source it was made from, which is
// gone by the time the interpreter asks for a component.
ComponentSource components_of(OutlineSource& source, const WpsIndexForm& form, int library) {
  // component indexes COMPONENT_BASES without a range test of its own, so other library numbers
  // get an empty source here.
  if (library < 1 || library > LAST_COMPONENT_LIBRARY) return {};
  FontFile* file = &source.library;
  OutlineWork* work = &source.work;
  const OutlineLibraryFile* open = &source.open;
  return [file, work, open, form, library](int n, std::span<uint8_t> out) {
    // The null font data and blank style are enough because component uses neither.
    OutlineSource files{*file, nullptr, *open, CurveStyle{}, *work};
    return component(files, form, library, n, out);
  };
}

}  // namespace

int wps_library_of(int typeface) {
  return typeface == SYMBOL_OUTLINE_TYPEFACE ? 1 : typeface + 2;
}

int read_wps_curve_glyph(OutlineSource& source, const OutlineRequest& request,
                         const WpsIndexForm& form, OutlineData& out) {
  int t = request.typeface;
  int index = request.glyph_index;
  bool symbols = t == SYMBOL_OUTLINE_TYPEFACE;
  if (index < 0 || index > (symbols ? LAST_WPS_SYMBOL_INDEX : LAST_WPS_INDEX))
    return OUTLINE_OUT_OF_RANGE;
  OutlineWork& work = source.work;
  if (t == REPLACED_TYPEFACE && index == REPLACED_GLYPH) {
    if (!source.font_data) return OUTLINE_MISSING;
    GlyphData where{DAT_REPLACEMENT_GLYPH, DAT_REPLACEMENT_BYTES};
    out.stream_bytes = decode_wps_glyph(*source.font_data, work, where, work.stream, false);
  } else {
    // The shift follows the range check, so symbol 831 passes and then looks up entry 1771.
    if (symbols && form.king) index += KING_SYMBOL_INDEX_SHIFT;
    std::optional<GlyphData> where = table_entry(source, form.king, form.file_base,
                                                 form.file_base + 3 * static_cast<uint32_t>(index));
    if (!where) return OUTLINE_MISSING;
    out.stream_bytes = decode_wps_glyph(source.library, work, *where, work.stream, false);
    if (out.stream_bytes == 0) return OUTLINE_BAD_DATA;
  }
  out.unit = source.style.unit_size;
  out.overlap = source.style.overlap;
  out.components = components_of(source, form, wps_library_of(t));
  return 0;
}

}  // namespace font
