// The writers read back through the service's own readers, and the
// configuration file's layout.
#include <gtest/gtest.h>

#include <string>

#include "font/detail/dot_library.h"
#include "font/detail/library_file.h"
#include "font/detail/reader_catalogue.h"
#include "font/dot/dot_layout.h"
#include "font/fontdata.h"
#include "pc/machine/charset.h"
#include "tools/fontbuild/config_file.h"
#include "tools/fontbuild/font_writers.h"

namespace {

using fontbuild::GlyphBitmap;

// A glyph that tells its code: a diagonal from the code's trail byte and
// a bar at its lead byte's row.
GlyphBitmap marked(uint16_t code, int size) {
  // For 0xB0A1 at size 16 the diagonal starts at column 1, since 0xA1 % 16 is 1, and the bar
  // covers columns 0 to 7 of row 0, since 0xB0 % 16 is 0.
  GlyphBitmap g(size, size);
  int a = (code & 0xFF) % size;
  int b = (code >> 8) % size;
  for (int i = 0; i < size; ++i) g.set((a + i) % size, i);
  for (int x = 0; x < size / 2; ++x) g.set(x, b);
  return g;
}

// The glyph a reader put into the work area, upright.
GlyphBitmap upright(const std::vector<uint8_t>& work, const font::DotGlyph& d) {
  GlyphBitmap g(d.width, d.height);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      // Horizontal glyphs are stored row by row, with the leftmost pixel in the top bit. The
      // others are stored column by column, row_bytes for each column, with the topmost pixel in
      // the top bit; indexing by x first turns them upright.
      bool on = d.orientation == font::GlyphOrientation::horizontal
                    ? (work[static_cast<size_t>(y * d.row_bytes + x / 8)] >> (7 - x % 8)) & 1
                    : (work[static_cast<size_t>(x * d.row_bytes + y / 8)] >> (7 - y % 8)) & 1;
      if (on) g.set(x, y);
    }
  return g;
}

GlyphBitmap read_back(const std::vector<uint8_t>& file, font::DotLibraryFile open, int library,
                      uint16_t code, int size_class, int typeface = 0) {
  font::MemoryFontFile f(file);
  font::DotSource source{f, open};
  std::vector<uint8_t> work(font::WORK_AREA_SIZE);
  font::DotReadRequest request{code, typeface, library, size_class};
  std::optional<font::DotGlyph> d =
      font::dot_reader_for(library, open.driver)->read(source, request, work);
  if (!d) return {};
  return upright(work, *d);
}

// Codes on both sides of 0xB000, where symbols give way to Chinese characters, with the last level
// 1 character 0xD7F9, the first level 2 character 0xD8A1 and the final position 0xF7FE among them.
const uint16_t SAMPLE[] = {0xA1A1, 0xA3C1, 0xA9EF, 0xB0A1, 0xC8FE, 0xD7F9, 0xD8A1, 0xF7FE};

TEST(FontWriters, Hzk16ReadsBack) {
  std::vector<uint8_t> file = fontbuild::write_hzk16([](uint16_t c) { return marked(c, 16); });
  font::DotLibraryFile open;
  // The reader's variant is derived from the file size alone, so a writer that produced a
  // different length would already fail the check for variant 1.
  open.hzk16_variant = font::hzk16_variant(static_cast<uint32_t>(file.size()));
  EXPECT_EQ(open.hzk16_variant, 1);
  for (uint16_t code : SAMPLE) {
    GlyphBitmap g = read_back(file, open, font::HZK16_LIBRARY, code, 0);
    EXPECT_EQ(g.bits, marked(code, 16).bits) << std::hex << code;
  }
}

TEST(FontWriters, UcdosLibrariesReadBack) {
  for (int size_class = 1; size_class <= 4; ++size_class) {
    int pixels = 16 + 8 * size_class;
    for (char kind : {'T', 'S'}) {
      std::vector<uint8_t> file = fontbuild::write_ucdos_library(
          kind, size_class, [pixels](uint16_t c) { return marked(c, pixels); });
      font::DotLibraryFile open;
      open.driver = font::dot_driver_named("ucdos");
      for (uint16_t code : SAMPLE) {
        if ((kind == 'T') != (code < 0xB000)) continue;
        GlyphBitmap g = read_back(file, open, 9, code, size_class);
        EXPECT_EQ(g.bits, marked(code, pixels).bits) << kind << pixels << " " << std::hex << code;
      }
    }
  }
}

TEST(FontWriters, CompressedCodeIsTheDecodersInverse) {
  // Three cases: bytes with zero runs and repeated values, ten distinct values, and a glyph with
  // no ink at all.
  std::vector<std::vector<uint8_t>> glyphs = {{0, 0, 0xFF, 0xFF, 0x18, 0, 0, 0x18, 0x81, 0},
                                              {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                              std::vector<uint8_t>(10, 0)};
  // One table is made from all the glyphs together, and the encoder and the decoder must both be
  // given that same table.
  std::array<uint8_t, 256> table = fontbuild::make_code_table(glyphs);
  for (const auto& g : glyphs) {
    std::vector<uint8_t> code = fontbuild::encode_compressed_glyph(g, table);
    code.push_back(0);  // the byte the reader takes past the end
    std::vector<uint8_t> out(g.size(), 0);
    font::decode_compressed_glyph(code, table, out);
    // Holds for the blank glyph too: its code is just the byte pushed above, and decoding it must
    // leave ten zeros.
    EXPECT_EQ(out, g);
  }
  EXPECT_TRUE(fontbuild::encode_compressed_glyph(glyphs[2], table).empty());
}

TEST(FontWriters, CompressedLibraryReadsBack) {
  // Each kind draws a code shifted by its own amount, so a glyph taken from the wrong kind shows
  // up as a mismatch. Kind 2 draws 0xB0A1 as the mark of 0xB0A2.
  std::vector<fontbuild::KindSource> kinds = {
      {1, 3, [](uint16_t c) { return marked(c, 40); }},
      {2, 4, [](uint16_t c) { return marked(static_cast<uint16_t>(c + 1), 48); }},
      {4, 3, [](uint16_t c) { return marked(static_cast<uint16_t>(c + 2), 40); }},
      {5, 3, [](uint16_t c) { return marked(static_cast<uint16_t>(c + 3), 40); }}};
  std::string error;
  std::vector<uint8_t> file = fontbuild::write_clib40(kinds, error);
  ASSERT_FALSE(file.empty()) << error;
  struct Case {
    uint16_t code;
    int typeface, size_class, shift;
  };
  // The shift tells which kind must answer: the symbol at typeface 0 comes from kind 1, the
  // Chinese codes at typeface 0 and class 4 from kind 2, and typefaces 2 and 3 from kinds 4 and 5.
  const Case cases[] = {{0xA3C1, 0, 3, 0}, {0xB0A1, 0, 4, 1}, {0xF7FE, 0, 4, 1},
                        {0xD3C0, 2, 3, 2}, {0xD3C0, 3, 3, 3}, {0xB0A1, 2, 3, 2}};
  font::DotLibraryFile open;
  for (const Case& c : cases) {
    GlyphBitmap g = read_back(file, open, 2, c.code, c.size_class, c.typeface);
    EXPECT_EQ(g.bits, marked(static_cast<uint16_t>(c.code + c.shift), 16 + 8 * c.size_class).bits)
        << std::hex << c.code << " typeface " << c.typeface;
  }
  // FangSong has no source: its glyphs are empty.
  GlyphBitmap fangsong = read_back(file, open, 2, 0xB0A1, 3, 1);
  EXPECT_EQ(fangsong.bits, std::vector<uint8_t>(fangsong.bits.size(), 0));
}

TEST(FontWriters, FontDataBitmapRegions) {
  fontbuild::SingleByteSources sources{[](int c) { return marked(static_cast<uint16_t>(c), 24); },
                                       [](int c) {
                                         // One pixel whose column depends on the character: 'Q' is
                                         // 81 and 81 % 8 is 1, so row 3 of its glyph must be the
                                         // byte 0x40.
                                         GlyphBitmap g(8, 16);
                                         g.set(c % 8, 3);
                                         return g;
                                       },
                                       [](int c) {
                                         GlyphBitmap g(8, 12);
                                         // Mirrored against the 16-row source, so that the two
                                         // regions cannot be mistaken for each other: 'Q' sets
                                         // column 6 of the last row, the byte 0x02.
                                         g.set(7 - c % 8, 11);
                                         return g;
                                       }};
  std::vector<uint8_t> file = fontbuild::write_font_data(sources);
  int c = 'Q';
  // The glyph tables start at FIRST_FONT_DATA_CHAR, not at character 0, so offsets count from
  // there.
  std::size_t i = static_cast<std::size_t>(c - font::FIRST_FONT_DATA_CHAR);
  EXPECT_EQ(file[font::FONT_DATA_16_ROW_GLYPHS + 16 * i + 3], 0x80 >> (c % 8));
  EXPECT_EQ(file[font::FONT_DATA_12_ROW_GLYPHS + 12 * i + 11], 0x80 >> (7 - c % 8));
  // 24 dots: 12 columns of 3 bytes.
  GlyphBitmap wide = marked(static_cast<uint16_t>(c), 24);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 24; ++y) {
      // A glyph takes 36 bytes from the start of the file, three for each column from top to
      // bottom. Pixel (5, 10) is byte 3 * 5 + 1 = 16 of the glyph, bit 5. Only the left 12 columns
      // of the 24-wide source are compared.
      bool on = (file[36 * i + static_cast<std::size_t>(3 * x + y / 8)] >> (7 - y % 8)) & 1;
      EXPECT_EQ(on, wide.get(x, y)) << x << "," << y;
    }
}

TEST(ConfigFile, RowsAsTheFontSearchWritesThem) {
  std::string text = fontbuild::font_config_text({{12, "Q:\\HZK16"}, {14, "Q:\\HZK"}});
  // The text ends with the DOS end-of-file character, which belongs to no line, so the loop below
  // stops one byte short of the end.
  ASSERT_EQ(text.back(), '\x1a');
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size() - 1) {
    std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // 33 numbered rows and one closing line; the loop below checks the numbered ones.
  ASSERT_EQ(lines.size(), 34u);
  std::string marker = pc::gb("│第");
  for (int row = 1; row <= 33; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row - 1)];
    // Offsets are in bytes, so the path field must be padded to 34 bytes in each row, whether or
    // not it holds a path. The two-digit row number follows the marker directly, as "07" for row
    // 7.
    EXPECT_EQ(line.find(marker), 34u) << row;
    EXPECT_EQ(line.substr(34 + marker.size(), 2), (row < 10 ? "0" : "") + std::to_string(row));
  }
  // Configuration keys count from 1 and lines from 0, so key 12 is found at index 11. Row 5 has no
  // entry here and shows an underscore instead.
  EXPECT_EQ(lines[11].substr(0, 9), "Q:\\HZK16 ");
  EXPECT_EQ(lines[13].substr(0, 7), "Q:\\HZK ");
  EXPECT_EQ(lines[14][0], ' ');  // the empty tail
  EXPECT_EQ(lines[4].substr(0, 2), "_ ");
}

}  // namespace
