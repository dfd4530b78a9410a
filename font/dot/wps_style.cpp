/*
 * Finds and reads one glyph according to the layout passed in. The two smallest sizes are plain
 * reads at a computed index; larger ones go through a code table, an index entry and the decoder.
 * The code table stays in the open library's record, so glyphs of the same kind share one load.
 * Strips are turned into rows last, once the bytes are in place.
 */
#include "font/dot/wps_style.h"

#include <algorithm>
#include <array>

#include "font/dot/dot_layout.h"

namespace font {
namespace {

constexpr int FIRST_CHINESE_LEAD = 0xB0;
constexpr int FIRST_ABSENT_LEAD = 0xAA;
constexpr int ROWS_ABSENT_16 = 6;
constexpr int ROWS_BEFORE_CHINESE = 15;
constexpr int COMPRESSED_FROM = 80;
constexpr uint32_t CODE_TABLE_BYTES = 256;
constexpr std::size_t CLEARED_FOR_DECODING = 4930;

constexpr std::array<uint32_t, 6> KIND_BASE = {0, 0, 2021989, 1330983, 40340, 739924};

struct Placed {
  int lead;
  uint32_t base;
  bool vertical;
};

Placed place_16(const DotReadRequest& r) {
  int lead = r.char_code >> 8;
  // 0xB0 becomes 0xAA, which puts the Chinese rows straight after 0xA9.
  if (lead >= FIRST_CHINESE_LEAD) lead -= ROWS_ABSENT_16;
  return {lead, 0, false};
}

Placed place_24(const WpsStyleLayout& layout, const DotReadRequest& r) {
  int lead = r.char_code >> 8;
  if (lead >= FIRST_CHINESE_LEAD) lead -= layout.rows_absent_24;
  return {lead, layout.base_24, layout.vertical_24};
}

// 0xB0 becomes 0xA1, so the Chinese characters start at entry 0. Leads 0xAA to 0xAF become 0xA4 to
// 0xA9, which keeps them within the nine symbol rows (9 x 94 = 846 entries).
int lead_of_large(int lead) {
  if (lead >= FIRST_CHINESE_LEAD) return lead - ROWS_BEFORE_CHINESE;
  if (lead >= FIRST_ABSENT_LEAD) return lead - ROWS_ABSENT_16;
  return lead;
}

// Lowest byte first: the loop runs from the last byte down, so 34 12 00 gives 0x1234.
uint32_t read_le(std::span<const uint8_t> bytes) {
  uint32_t v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = v << 8 | bytes[i];
  return v;
}

// The compressed input of a glyph: where it lies and how long it is.
struct CompressedEntry {
  int64_t offset = 0;
  uint32_t length = 0;
};

// Three-byte entries are read in pairs: the length is the distance to the next offset, and equal
// or falling offsets count as no glyph. Four-byte entries hold a 3-byte offset, counted from the
// end of the index, and a length byte; for a Chinese kind the data start at base + 256 + 27072. A
// short read of the index gives length 0.
CompressedEntry find_compressed(const WpsStyleLayout& layout, FontFile& file, uint32_t base,
                                int kind, int index) {
  if (layout.three_byte_index) {
    std::array<uint8_t, 6> entries{};
    if (file.read_at(CODE_TABLE_BYTES + 3u * static_cast<uint32_t>(index), entries) < 6) return {};
    uint32_t here = read_le(std::span(entries).first(3));
    uint32_t next = read_le(std::span(entries).subspan(3, 3));
    if (next <= here) return {};
    return {here, next - here};
  }
  std::array<uint8_t, 4> entry{};
  if (file.read_at(base + CODE_TABLE_BYTES + 4u * static_cast<uint32_t>(index), entry) < 4)
    return {};
  uint32_t index_bytes = 4u * (kind == 1 ? SYMBOL_INDEX_ENTRIES : CHINESE_INDEX_ENTRIES);
  uint32_t offset = read_le(std::span(entry).first(3));
  return {int64_t{base} + CODE_TABLE_BYTES + offset + index_bytes, entry[3]};
}

void load_code_table(DotSource& source, uint32_t base, int kind) {
  // The kind alone tells whether the table is loaded, so the record has to be replaced when
  // another library is opened.
  if (source.open.code_table_kind == kind) return;
  source.open.code_table.fill(0);
  source.file.read_at(base, source.open.code_table);
  source.open.code_table_kind = kind;
}

void read_compressed(const WpsStyleLayout& layout, DotSource& source, uint32_t base, int kind,
                     int index, std::span<uint8_t> work, std::size_t glyph_size) {
  load_code_table(source, base, kind);
  // The decoder writes just the bytes it can decode, so what a short input leaves out stays blank.
  std::fill_n(work.begin(), CLEARED_FOR_DECODING, uint8_t{0});
  CompressedEntry entry = find_compressed(layout, source.file, base, kind, index);
  uint32_t length = std::min<uint32_t>(entry.length, MAX_COMPRESSED_BYTES);
  // The glyph is already cleared here, so the caller gets a blank glyph and not a failure.
  if (length == 0 || entry.offset > UINT32_MAX) return;
  std::span<uint8_t> input = work.subspan(COMPRESSED_INPUT_OFFSET, length);
  std::size_t got = source.file.read_at(static_cast<uint32_t>(entry.offset), input);
  // The decoder may read one byte past the input, which the clearing left 0.
  decode_compressed_glyph(work.subspan(COMPRESSED_INPUT_OFFSET, got + 1), source.open.code_table,
                          work.first(glyph_size));
}

}  // namespace

int code_table_kind(int lead, int typeface) {
  if (lead < FIRST_CHINESE_LEAD) return 1;
  // Typeface 0 gives kind 2; typeface 3 and anything above give kind 5.
  return 2 + std::clamp(typeface, 0, 3);
}

uint32_t code_table_base(int kind) {
  return KIND_BASE[static_cast<std::size_t>(std::clamp(kind, 0, 5))];
}

std::optional<DotGlyph> read_wps_style_glyph(const WpsStyleLayout& layout, DotSource& source,
                                             const DotReadRequest& request,
                                             std::span<uint8_t> work) {
  int pixels = glyph_pixels(request.size_class);
  int row_bytes = glyph_row_bytes(request.size_class);
  std::size_t size = static_cast<std::size_t>(glyph_bytes(request.size_class));
  int trail = request.char_code & 0xFF;
  bool vertical = false;
  bool strips = layout.strips;
  // Size classes 0 and 1 take 32 and 72 bytes and are plain; class 2 takes 128 and is already
  // compressed.
  if (size < COMPRESSED_FROM) {
    Placed p = request.size_class == 0 ? place_16(request) : place_24(layout, request);
    vertical = p.vertical;
    int64_t offset =
        int64_t{p.base} + int64_t{gb_index(p.lead, trail)} * static_cast<int64_t>(size);
    read_plain_glyph(source.file, offset, work.first(size));
  } else {
    int lead = request.char_code >> 8;
    int kind = code_table_kind(lead, request.typeface);
    int index = gb_index(lead_of_large(lead), trail);
    // The test also keeps a negative index from wrapping in the unsigned arithmetic of the entry
    // lookup.
    if (index < 0 || index >= CHINESE_INDEX_ENTRIES) return std::nullopt;
    uint32_t base = layout.kind_bases ? code_table_base(kind) + layout.large_base : 0;
    read_compressed(layout, source, base, kind, index, work, size);
    strips = true;
  }
  if (strips)
    strips_to_rows(work.first(size), row_bytes, pixels, work.subspan(REORDER_COPY_OFFSET, size));
  DotGlyph glyph{pixels, pixels, row_bytes,
                 vertical ? GlyphOrientation::vertical : GlyphOrientation::horizontal, 0};
  return glyph;
}

}  // namespace font
