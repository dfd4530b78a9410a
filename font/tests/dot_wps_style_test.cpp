// The WPS-style families (WPS full, WPS NT, CLIB40, the 24-dot files, WPS
// 6.0) and the compressed glyph code they share.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "font/dot/dot_layout.h"
#include "font/dot/wps_style.h"
#include "font/tests/dot_test_util.h"

namespace {

using dot_test::Library;
using dot_test::pattern;

// Bits written from the most significant bit of each byte.
class Bits {
 public:
  // Spaces only group the digits and take no bit. A zero byte is appended at every eighth bit, so
  // the unused low bits of the last byte stay 0, which the decoder reads as repeat codes.
  Bits& operator<<(std::string_view digits) {
    for (char d : digits) {
      if (d == ' ') continue;
      if (count_ % 8 == 0) bytes.push_back(0);
      if (d == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
      ++count_;
    }
    return *this;
  }
  std::vector<uint8_t> bytes;

 private:
  // Bits written so far, kept across calls so that a code may straddle two bytes or two strings.
  std::size_t count_ = 0;
};

std::array<uint8_t, 256> identity_table() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  return t;
}

// A 0 bit repeats the last byte. A 1 bit is followed by three bits holding the value's length less
// one, then the value, which indexes the table: 1 001 10 is the two-bit value 2 and gives
// table[2], 0xAA.
TEST(CompressedGlyph, BitsDecodeToCodeTableEntries) {
  std::array<uint8_t, 256> table = identity_table();
  table[0] = 0x55;
  table[2] = 0xAA;
  Bits bits;
  bits << "1 000 0"
       << "0"
       << "1 001 10";
  // The codes fill 12 bits; the four padding bits would repeat 0xAA, but the output is full after
  // three bytes.
  std::vector<uint8_t> out(3);
  EXPECT_EQ(font::decode_compressed_glyph(bits.bytes, table, out), 3u);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x55, 0x55, 0xAA}));
}

TEST(CompressedGlyph, RepeatsStartFromZeroAndInputRunsOut) {
  std::array<uint8_t, 256> table = identity_table();
  Bits bits;
  // The two leading repeats have no byte before them and give 0. With its padding the last code
  // starts 1 110, which asks for seven value bits when six are left, so it yields nothing.
  bits << "00"
       << "1 111 11111111"
       << "1 11";  // the last code is cut off
  // The 0xEE fill shows that bytes past the returned count are left alone.
  std::vector<uint8_t> out(10, 0xEE);
  EXPECT_EQ(font::decode_compressed_glyph(bits.bytes, table, out), 3u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_EQ(out[3], 0xEE);
}

font::DotLibraryFile plain() {
  return font::DotLibraryFile{};
}

// Glyph number in a library that closes up part of the gap before the Chinese rows. 0xB0A1 lowered
// by 6 lands in row 9, index 846; lowered by 15 it is index 0. Codes below 0xB0 keep their row.
std::size_t index_of(uint16_t code, int rows_lowered_from_b0) {
  int hi = code >> 8;
  if (hi >= 0xB0) hi -= rows_lowered_from_b0;
  return static_cast<std::size_t>((hi - 0xA1) * 94 + (code & 0xFF) - 0xA1);
}

// Strips of 8 pixels, H bytes each, to rows: row i, byte j = stored j x H + i.
std::vector<uint8_t> strips_of_rows(const std::vector<uint8_t>& rows, int row_bytes, int height) {
  std::vector<uint8_t> s(rows.size());
  // For 16 dots, byte 1 of row 0 goes to position 16, the top of strip 1. The rows must hold
  // row_bytes x height bytes.
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < row_bytes; ++j)
      s[static_cast<std::size_t>(j * height + i)] =
          rows[static_cast<std::size_t>(i * row_bytes + j)];
  return s;
}

TEST(WpsFullReader, SixteenAndTwentyFourDotParts) {
  Library lib;
  lib.put(index_of(0xB0A1, 6) * 32, pattern(32, 1));
  // The 24-dot part follows 81 rows of 94 glyphs at 32 bytes, 243 648 in all. Its own 7 614 glyphs
  // of 72 bytes end at 791 856, the figure the large glyphs' base is counted from.
  lib.put(243648 + index_of(0xB0A1, 6) * 72, pattern(72, 2));
  dot_test::ReadResult r16 = dot_test::read(lib, plain(), 0, 0xB0A1, 0);
  ASSERT_TRUE(r16.glyph);
  EXPECT_EQ(r16.glyph->orientation_code(), 0);
  EXPECT_EQ(dot_test::first(r16.work, 32), pattern(32, 1));
  dot_test::ReadResult r24 = dot_test::read(lib, plain(), 0, 0xB0A1, 1);
  ASSERT_TRUE(r24.glyph);
  EXPECT_EQ(r24.glyph->orientation_code(), 1);
  EXPECT_EQ(dot_test::first(r24.work, 72), pattern(72, 2));
}

TEST(WpsFullReader, LargeGlyphsCompressedAfterTheTwentyFourDotPart) {
  // 48-dot Song (kind 2): table, index and data from 2 021 989 + 791 856.
  uint32_t base = 2021989 + 791856;
  Library lib;
  std::array<uint8_t, 256> table = identity_table();
  lib.put(base, std::vector<uint8_t>(table.begin(), table.end()));
  // Lowering by 15 makes the Chinese rows start at index 0, so 0xB0A2 is index 1.
  std::size_t index = index_of(0xB0A2, 15);
  Bits bits;
  // Two bytes 0xFF (strip 0, rows 0 and 1), then a coded 0: the padding
  // bits repeat the last byte.
  bits << "1 111 11111111"
       << "0"
       << "1 000 0";
  uint32_t offset = 100;
  // An index entry is a three-byte offset, low byte first, then the length of the compressed input
  // in bytes, here 3 for 18 bits.
  std::vector<uint8_t> entry = {static_cast<uint8_t>(offset), 0, 0,
                                static_cast<uint8_t>(bits.bytes.size())};
  lib.put(base + 256 + 4 * index, entry);
  // Offsets count from the end of the index: 72 rows x 94 glyphs x 4 bytes = 27 072.
  lib.put(base + 256 + offset + 27072, bits.bytes);
  font::DotLibraryFile open;
  dot_test::ReadResult r = dot_test::read(lib, open, 0, 0xB0A2, 4, 0);
  ASSERT_TRUE(r.glyph);
  EXPECT_EQ(r.glyph->width, 48);
  EXPECT_EQ(r.glyph->orientation_code(), 0);
  EXPECT_EQ(r.work[0], 0xFF);  // row 0, byte 0
  EXPECT_EQ(r.work[6], 0xFF);  // row 1, byte 0
  // Byte 1 of row 0 belongs to strip 1, which the input never reaches, so it shows the clearing of
  // the work area.
  EXPECT_EQ(r.work[1], 0x00);
  EXPECT_EQ(r.work[12], 0x00);
}

TEST(WpsNtReader, EveryGlyphInStrips) {
  Library lib;
  std::vector<uint8_t> rows16 = pattern(32, 1);
  lib.put(index_of(0xB0A1, 6) * 32, strips_of_rows(rows16, 2, 16));
  std::vector<uint8_t> rows24 = pattern(72, 40);
  // The two sizes close the gap differently: 0xB0 is lowered by six rows at 16 dots but by four at
  // 24, giving index 11 x 94 = 1034.
  lib.put(372632 + index_of(0xB0A1, 4) * 72, strips_of_rows(rows24, 3, 24));
  dot_test::ReadResult r16 = dot_test::read(lib, plain(), 1, 0xB0A1, 0);
  ASSERT_TRUE(r16.glyph);
  EXPECT_EQ(dot_test::first(r16.work, 32), rows16);
  dot_test::ReadResult r24 = dot_test::read(lib, plain(), 1, 0xB0A1, 1);
  ASSERT_TRUE(r24.glyph);
  EXPECT_EQ(r24.glyph->orientation_code(), 0);
  EXPECT_EQ(dot_test::first(r24.work, 72), rows24);
}

TEST(Clib40Reader, KindsByTypefaceWithTheirOwnCodeTables) {
  struct Case {
    uint16_t code;
    int typeface;
    uint32_t base;
    uint32_t index_bytes;
  };
  const Case cases[] = {{0xA1A2, 0, 0, 3384},
                        {0xB0A1, 1, 1330983, 27072},
                        {0xB0A1, 2, 40340, 27072},
                        {0xB0A1, 3, 739924, 27072}};
  Library lib;
  for (const Case& c : cases) {
    std::array<uint8_t, 256> table{};
    table[1] = static_cast<uint8_t>((c.base & 0x7F) | 1);  // tells the kinds apart
    lib.put(c.base, std::vector<uint8_t>(table.begin(), table.end()));
    int hi = c.code >> 8;
    int row = hi >= 0xB0 ? hi - 15 : hi;
    std::size_t index = static_cast<std::size_t>((row - 0xA1) * 94 + (c.code & 0xFF) - 0xA1);
    Bits bits;
    bits << "1 000 1";
    lib.put(c.base + 256 + 4 * index, {0, 0, 0, 1});
    lib.put(c.base + 256 + c.index_bytes, bits.bytes);
  }
  font::DotLibraryFile open;  // one open file: the loaded table changes with the kind
  for (const Case& c : cases) {
    font::MemoryFontFile file(lib.bytes);
    font::DotSource source{file, open};
    font::DotReadRequest request{c.code, c.typeface, 2, 3};
    std::vector<uint8_t> work(font::WORK_AREA_SIZE, 0xEE);
    std::optional<font::DotGlyph> g =
        font::dot_reader_for(2, open.driver)->read(source, request, work);
    ASSERT_TRUE(g);
    EXPECT_EQ(work[0], static_cast<uint8_t>((c.base & 0x7F) | 1)) << c.base;
    EXPECT_EQ(work[1], 0);
    EXPECT_EQ(open.code_table_kind, font::code_table_kind(c.code >> 8, c.typeface));
  }
}

TEST(Clib40Reader, IndexOutOfRangeIsNotRead) {
  Library lib;
  lib.put(0, std::vector<uint8_t>(300000, 0xFF));
  // Row 0xF8 and above lies past the 6 768 glyphs.
  EXPECT_FALSE(dot_test::read(lib, plain(), 2, 0xF8A1, 3).glyph);
  // The low byte 0xA0 gives index -1. Both codes return no glyph at all, not a blank one.
  EXPECT_FALSE(dot_test::read(lib, plain(), 2, 0xB0A0, 3).glyph);
}

TEST(Clib40Reader, LongAndDamagedEntriesStayInsideTheGlyph) {
  Library lib;
  std::array<uint8_t, 256> table{};
  table.fill(0xFF);
  lib.put(40340, std::vector<uint8_t>(table.begin(), table.end()));
  // An entry pointing past the end of the file, and one of the longest kind.
  lib.put(40340 + 256, {0xFF, 0xFF, 0x7F, 0xFF});
  lib.put(40340 + 256 + 4, {0, 0, 0, 0xFF});
  // With 0xFF in both table and data, each whole 12-bit code yields 0xFF, so the decoded length
  // can be read off the glyph.
  lib.put(40340 + 256 + 27072, std::vector<uint8_t>(300, 0xFF));
  font::DotLibraryFile open;
  dot_test::ReadResult far = dot_test::read(lib, open, 2, 0xB0A1, 3, 2);
  ASSERT_TRUE(far.glyph);
  // An offset past the end still returns a glyph, but a blank one: the 0xEE fill has been cleared.
  EXPECT_EQ(far.work[0], 0);
  // 255 bytes of 12-bit codes are 170 bytes, and the cleared byte the
  // decoder reads past the input repeats the last one 8 times.
  dot_test::ReadResult all = dot_test::read(lib, open, 2, 0xB0A2, 3, 2);
  ASSERT_TRUE(all.glyph);
  // The reader returns rows; turning the 200 bytes back into strips restores the decoding order,
  // where the end of the data can be checked.
  std::vector<uint8_t> rows(all.work.begin(), all.work.begin() + 200);
  std::vector<uint8_t> strips = strips_of_rows(rows, 5, 40);
  EXPECT_EQ(strips[177], 0xFF);
  EXPECT_EQ(strips[178], 0);
}

TEST(Wps6Reader, CompressedInputIsCutAndTheGlyphBounded) {
  Library lib;
  std::array<uint8_t, 256> table{};
  table.fill(0xFF);
  lib.put(0, std::vector<uint8_t>(table.begin(), table.end()));
  // Offsets 10 000 apart: the input is cut to 706 bytes, enough for more
  // than the 288 bytes of a 48-dot glyph.
  lib.put(256, {0x10, 0x27, 0, 0x20, 0x4E, 0});
  lib.put(10000, std::vector<uint8_t>(20000, 0xFF));
  font::DotLibraryFile open;
  open.driver = font::dot_driver_named("wps6");
  dot_test::ReadResult r = dot_test::read(lib, open, 47, 0xB0A1, 4);
  ASSERT_TRUE(r.glyph);
  EXPECT_EQ(r.work[287], 0xFF);
  EXPECT_EQ(r.work[288], 0);
}

TEST(Clib24Reader, TwentyFourDotsByColumnsWithEveryRow) {
  Library lib;
  // No rows are removed here: 0xB0A1 is index 1410.
  lib.put(index_of(0xB0A1, 0) * 72, pattern(72, 6));
  dot_test::ReadResult r = dot_test::read(lib, plain(), 5, 0xB0A1, 1);
  ASSERT_TRUE(r.glyph);
  EXPECT_EQ(r.glyph->orientation_code(), 1);
  EXPECT_EQ(dot_test::first(r.work, 72), pattern(72, 6));
}

TEST(Wps6Reader, AbsoluteThreeByteOffsets) {
  Library lib;
  std::array<uint8_t, 256> table = identity_table();
  lib.put(0, std::vector<uint8_t>(table.begin(), table.end()));
  std::size_t index = index_of(0xB0A3, 15);
  Bits bits;
  bits << "1 111 10000001";
  uint32_t at = 60000;
  lib.put(256 + 3 * index, {static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8), 0,
                            static_cast<uint8_t>(at + 2), static_cast<uint8_t>((at + 2) >> 8), 0});
  lib.put(at, bits.bytes);
  font::DotLibraryFile open;
  open.driver = font::dot_driver_named("wps6");
  dot_test::ReadResult r = dot_test::read(lib, open, 44, 0xB0A3, 4);
  ASSERT_TRUE(r.glyph);
  EXPECT_EQ(r.work[0], 0x81);
  // 24 dots in strips, four rows lowered from 0xB0.
  Library lib24;
  std::vector<uint8_t> rows = pattern(72, 9);
  lib24.put(index_of(0xB0A1, 4) * 72, strips_of_rows(rows, 3, 24));
  dot_test::ReadResult r24 = dot_test::read(lib24, open, 42, 0xB0A1, 1);
  ASSERT_TRUE(r24.glyph);
  EXPECT_EQ(dot_test::first(r24.work, 72), rows);
}

}  // namespace
