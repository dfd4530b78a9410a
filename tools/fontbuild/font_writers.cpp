/*
 * Turns glyph bitmaps from a caller's source into the byte images of the font files. Both plain
 * libraries are glyphs of one fixed size laid end to end in code order, so a glyph is found by its
 * position alone. The compressed library cuts each glyph into strips, derives one code table per
 * kind from them, packs the strips with it and records offset and length in an index. The
 * single-byte font data are built in two steps: `write_font_data` lays out the file, then
 * `add_outline_regions` completes it.
 */
#include "tools/fontbuild/font_writers.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "font/dot/dot_reader.h"
#include "font/dot/wps_style.h"
#include "font/fontdata.h"
#include "tools/outline/font_data_outlines.h"

namespace fontbuild {
namespace {

constexpr int FIRST_BYTE = 0xA1;
constexpr int LAST_TRAIL = 0xFE;
constexpr int LAST_HZK_16_LEAD = 0xF7;
constexpr int LAST_SYMBOL_LEAD = 0xAF;
constexpr int FIRST_CHINESE_LEAD = 0xB0;
constexpr int LAST_CHINESE_LEAD = 0xF7;
constexpr std::size_t CODE_TABLE_BYTES = 256;
constexpr std::size_t MAX_STORED_LENGTH = 255;  // the index keeps it in one byte

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Packs bits from the top of each byte down and leaves the unused bits of the last byte 0: put(1,
// 1) and then put(2, 3) give 1010 0000, that is 0xA0.
class BitWriter {
 public:
  void put(unsigned value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t used_ = 0;
};

// The bits needed to write v, at least one: 0 and 1 take 1, 5 takes 3, 255 takes 8.
int bits_for(int v) {
  int bits = 1;
  while ((1 << bits) <= v) ++bits;
  return bits;
}

void put_le(std::vector<uint8_t>& file, std::size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    file[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Each row has 94 codes, 0xA1 to 0xFE. The order matters, since the writers place glyphs by it.
std::vector<uint16_t> codes_of_rows(int first_lead, int last_lead) {
  std::vector<uint16_t> codes;
  for (int hi = first_lead; hi <= last_lead; ++hi)
    for (int lo = FIRST_BYTE; lo <= LAST_TRAIL; ++lo)
      codes.push_back(static_cast<uint16_t>(hi << 8 | lo));
  return codes;
}

// The result has the same size whatever the bitmap: pixels beyond it are cut off, missing ones
// stay 0. An empty bitmap thus still fills its place and the glyphs after it do not shift. With
// 2-byte rows, pixel (10, 0) is bit 0x20 of byte 1.
std::vector<uint8_t> glyph_rows(const GlyphBitmap& g, int row_bytes, int rows) {
  std::vector<uint8_t> out(static_cast<std::size_t>(row_bytes * rows));
  for (int y = 0; y < std::min(rows, g.height); ++y)
    for (int x = 0; x < std::min(8 * row_bytes, g.width); ++x)
      if (g.get(x, y))
        out[static_cast<std::size_t>(y * row_bytes + x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
  return out;
}

std::vector<uint8_t> glyph_columns(const GlyphBitmap& g, int column_bytes, int columns) {
  std::vector<uint8_t> out(static_cast<std::size_t>(column_bytes * columns));
  for (int x = 0; x < std::min(columns, g.width); ++x)
    for (int y = 0; y < std::min(8 * column_bytes, g.height); ++y)
      if (g.get(x, y))
        out[static_cast<std::size_t>(x * column_bytes + y / 8)] |=
            static_cast<uint8_t>(0x80 >> (y % 8));
  return out;
}

std::vector<uint8_t> write_hzk16(const GlyphSource& glyphs) {
  std::vector<uint8_t> file;
  // 87 rows of 94 codes at 32 bytes make 261696 bytes.
  for (uint16_t code : codes_of_rows(FIRST_BYTE, LAST_HZK_16_LEAD))
    append(file, glyph_rows(glyphs(code), 2, 16));
  return file;
}

std::vector<uint8_t> write_ucdos_library(char kind, int size_class, const GlyphSource& glyphs) {
  int pixels = font::glyph_pixels(size_class);
  int row_bytes = font::glyph_row_bytes(size_class);
  bool symbols = kind == 'T';
  std::vector<uint8_t> file;
  // Any kind other than 'T' gets the 72 Chinese rows, 6768 glyphs.
  for (uint16_t code : codes_of_rows(symbols ? FIRST_BYTE : FIRST_CHINESE_LEAD,
                                     symbols ? LAST_SYMBOL_LEAD : LAST_CHINESE_LEAD)) {
    GlyphBitmap g = glyphs(code);
    append(file, size_class == 1 ? glyph_columns(g, row_bytes, pixels)
                                 : glyph_rows(g, row_bytes, pixels));
  }
  return file;
}

std::vector<uint8_t> encode_compressed_glyph(const std::vector<uint8_t>& glyph,
                                             const std::array<uint8_t, 256>& code_table) {
  std::array<int, 256> position{};
  // Inverts the table. Counting down lets the lowest position win if a byte occurs twice, which is
  // the shortest code for it.
  for (int i = 255; i >= 0; --i) position[code_table[static_cast<std::size_t>(i)]] = i;
  BitWriter out;
  uint8_t previous = 0;
  // A byte equal to the one before costs a single 0 bit; another costs a 1, three bits for the
  // code length less one, and the position itself. With 7 at position 0 and 0 at position 3, the
  // glyph 7 7 0 0 becomes 10000, 0, 100111, stored as 0x82 0x70.
  auto put_byte = [&](uint8_t b) {
    if (b == previous) {
      out.put(0, 1);
      return;
    }
    int v = position[b];
    int bits = bits_for(v);
    out.put(1, 1);
    out.put(static_cast<unsigned>(bits - 1), 3);
    out.put(static_cast<unsigned>(v), bits);
    previous = b;
  };
  // The reader clears the glyph before decoding and stops where the input
  // ends, so the zeros at the end need not be stored: one coded 0 makes the
  // padding bits (and the byte the reader takes past the end) repeat zeros.
  std::size_t end = glyph.size();
  while (end > 0 && glyph[end - 1] == 0) --end;
  for (std::size_t i = 0; i < end; ++i) put_byte(glyph[i]);
  // A glyph of zeros alone writes nothing at all, so its stored length is 0.
  if (end < glyph.size() && previous != 0) put_byte(0);
  return out.bytes();
}

std::array<uint8_t, 256> make_code_table(const std::vector<std::vector<uint8_t>>& glyphs) {
  // Bytes that follow a different byte are the ones that need a code.
  std::array<long, 256> count{};
  for (const auto& g : glyphs) {
    // Starts from 0 for every glyph, as the encoder does, so the counts match the codes it will
    // write.
    uint8_t previous = 0;
    for (uint8_t b : g) {
      if (b != previous) ++count[b];
      previous = b;
    }
  }
  std::array<uint8_t, 256> table{};
  std::iota(table.begin(), table.end(), 0);
  // The table stays a permutation of all 256 values, so every byte has a code. The stable sort
  // keeps equal counts in byte order, which makes the output repeatable.
  std::stable_sort(table.begin(), table.end(),
                   [&](uint8_t a, uint8_t b) { return count[a] > count[b]; });
  return table;
}

namespace {

// The last kind here sets the first size of the file in `write_clib40`, so its tables must end
// furthest in.
constexpr std::array<int, 5> KINDS_IN_FILE_ORDER = {1, 4, 5, 3, 2};

uint32_t index_entries_of(int kind) {
  return kind == 1 ? font::SYMBOL_INDEX_ENTRIES : font::CHINESE_INDEX_ENTRIES;
}

// Where a kind's code table and index end and its data offsets count from.
std::size_t data_origin(int kind) {
  return font::code_table_base(kind) + CODE_TABLE_BYTES + 4u * index_entries_of(kind);
}

// The next place for `length` bytes of glyph data at or after `position`
// that overlaps no kind's code table and index.
std::size_t free_place(std::size_t position, std::size_t length) {
  // Runs again after each move, because the end of one kind's tables may lie in another's.
  // Touching is allowed: with tables from 1000 to 2000, 10 bytes at 990 stay, while 11 move to
  // 2000.
  for (bool moved = true; moved;) {
    moved = false;
    for (int kind : KINDS_IN_FILE_ORDER) {
      std::size_t start = font::code_table_base(kind);
      std::size_t end = data_origin(kind);
      if (position < end && position + length > start) {
        position = end;
        moved = true;
      }
    }
  }
  return position;
}

// A kind's glyphs as the file stores them: vertical strips of 8 pixels.
std::vector<std::vector<uint8_t>> strips_of(const KindSource& source,
                                            const std::vector<uint16_t>& codes) {
  int pixels = font::glyph_pixels(source.size_class);
  int row_bytes = font::glyph_row_bytes(source.size_class);
  std::vector<std::vector<uint8_t>> strips;
  for (uint16_t code : codes) {
    std::vector<uint8_t> rows = glyph_rows(source.glyphs(code), row_bytes, pixels);
    std::vector<uint8_t> s(rows.size());
    // With 40 rows of 5 bytes, byte 3 of row 2 moves from place 13 to 3 * 40 + 2 = 122. Bytes that
    // stood one above the other become neighbours, so vertical strokes turn into cheap repeats.
    for (int i = 0; i < pixels; ++i)
      for (int j = 0; j < row_bytes; ++j)
        s[static_cast<std::size_t>(j * pixels + i)] =
            rows[static_cast<std::size_t>(i * row_bytes + j)];
    strips.push_back(std::move(s));
  }
  return strips;
}

}  // namespace

std::vector<uint8_t> write_clib40(const std::vector<KindSource>& kinds, std::string& error) {
  // Every kind's code table and index lie at fixed places; the glyph data
  // of all kinds follow one another around them (the index offsets may
  // point anywhere), so a kind may use the room an empty kind leaves.
  std::vector<uint8_t> file(data_origin(KINDS_IN_FILE_ORDER.back()), 0);
  std::size_t position = 0;
  for (int kind : KINDS_IN_FILE_ORDER) {
    auto source = std::find_if(kinds.begin(), kinds.end(),
                               [&](const KindSource& k) { return k.kind == kind; });
    // The tables of a kind that is not given stay zero, and `free_place` still keeps data out of
    // them.
    if (source == kinds.end()) continue;
    uint32_t base = font::code_table_base(kind);
    std::size_t origin = data_origin(kind);
    // Offsets are unsigned and count from this kind's origin, so its data must not start before
    // it.
    position = std::max(position, origin);
    std::vector<uint16_t> codes = kind == 1 ? codes_of_rows(FIRST_BYTE, 0xA9)
                                            : codes_of_rows(FIRST_CHINESE_LEAD, LAST_CHINESE_LEAD);
    std::vector<std::vector<uint8_t>> strips = strips_of(*source, codes);
    std::array<uint8_t, 256> table = make_code_table(strips);
    std::copy(table.begin(), table.end(), file.begin() + base);
    for (std::size_t i = 0; i < strips.size(); ++i) {
      std::vector<uint8_t> data = encode_compressed_glyph(strips[i], table);
      // One glyph over 255 bytes makes the whole library fail with an empty result.
      if (data.size() > MAX_STORED_LENGTH) {
        error = "glyph " + std::to_string(codes[i]) + " needs " + std::to_string(data.size()) +
                " bytes";
        return {};
      }
      position = free_place(position, data.size());
      if (file.size() < position + data.size()) file.resize(position + data.size(), 0);
      std::copy(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(position));
      uint32_t offset = static_cast<uint32_t>(position - origin);
      // The length takes the top byte of the entry and the offset the lower three: offset 0x123
      // with 45 bytes is stored as 23 01 00 2D.
      put_le(file, base + CODE_TABLE_BYTES + 4 * i,
             offset | static_cast<uint32_t>(data.size()) << 24, 4);
      position += data.size();
    }
  }
  return file;
}

std::vector<uint8_t> write_font_data(const SingleByteSources& sources) {
  std::vector<uint8_t> file(font::FONT_DATA_TABLE_LINE_INDEX + 3 * 0x100, 0);
  for (int i = 0; i < font::FONT_DATA_CHARS; ++i) {
    // Glyphs are asked for by character code but stored by i, counted from the first character.
    // The fixed sizes of 36, 16 and 12 bytes keep each copy within its own slot.
    int c = font::FIRST_FONT_DATA_CHAR + i;
    std::vector<uint8_t> wide = glyph_columns(sources.glyph_24(c), 3, 12);
    std::copy(wide.begin(), wide.end(), file.begin() + font::FONT_DATA_24_DOT_GLYPHS + 36 * i);
    std::vector<uint8_t> sixteen = glyph_rows(sources.glyph_16(c), 1, 16);
    std::copy(sixteen.begin(), sixteen.end(),
              file.begin() + font::FONT_DATA_16_ROW_GLYPHS + 16 * i);
    std::vector<uint8_t> twelve = glyph_rows(sources.glyph_12(c), 1, 12);
    std::copy(twelve.begin(), twelve.end(), file.begin() + font::FONT_DATA_12_ROW_GLYPHS + 12 * i);
  }
  return file;
}

// Reports failure by an exception, unlike `write_clib40`, which fills in `error`.
void add_outline_regions(std::vector<uint8_t>& font_data) {
  std::string error;
  if (!outline_build::add_font_data_outlines(font_data, error))
    throw std::runtime_error("QIVOFONT.DAT outlines: " + error);
}

}  // namespace fontbuild
