// HZK16: the three layouts told apart by the file length.
#include <gtest/gtest.h>

#include "font/detail/dot_library.h"
#include "font/dot/dot_layout.h"
#include "font/tests/dot_test_util.h"

namespace {

using dot_test::Library;
using dot_test::pattern;

TEST(Hzk16Reader, EachVariantPlacesTheChineseRows) {
  struct Case {
    int variant;
    uint16_t code;
    int file_row;  // the row the glyph lies in
  };
  const Case cases[] = {
      {0, 0xB0A1, 0xB0 - 6 - 0xA1}, {1, 0xB0A1, 0xB0 - 0xA1}, {2, 0xB0A1, 0xB0 - 1 - 0xA1},
      {0, 0xA9A4, 0xA9 - 0xA1},     {2, 0xA3B1, 0xA3 - 0xA1}, {1, 0xF7FE, 0xF7 - 0xA1},
  };
  for (const Case& c : cases) {
    Library lib;
    std::size_t offset = (static_cast<std::size_t>(c.file_row) * 94 + (c.code & 0xFF) - 0xA1) * 32;
    lib.put(offset, pattern(32, 7));
    font::DotLibraryFile open;
    open.hzk16_variant = c.variant;
    dot_test::ReadResult r = dot_test::read(lib, open, font::HZK16_LIBRARY, c.code, 0);
    ASSERT_TRUE(r.glyph) << std::hex << c.code;
    EXPECT_EQ(r.glyph->width, 16);
    EXPECT_EQ(r.glyph->row_bytes, 2);
    EXPECT_EQ(r.glyph->orientation_code(), 0);
    EXPECT_EQ(dot_test::first(r.work, 32), pattern(32, 7))
        << c.variant << " " << std::hex << c.code;
    // The rest of the first 288 bytes is cleared.
    EXPECT_EQ(r.work[287], 0);
  }
}

TEST(Hzk16Reader, ShortAndOddFilesGiveEmptyOrPartialGlyphs) {
  Library lib;
  lib.put(0, pattern(40, 1));  // the first glyph and 8 bytes of the second
  font::DotLibraryFile open;
  open.hzk16_variant = 1;
  dot_test::ReadResult partial = dot_test::read(lib, open, font::HZK16_LIBRARY, 0xA1A2, 0);
  ASSERT_TRUE(partial.glyph);
  std::vector<uint8_t> whole = pattern(40, 1);
  EXPECT_EQ(dot_test::first(partial.work, 8),
            std::vector<uint8_t>(whole.begin() + 32, whole.end()));
  EXPECT_EQ(partial.work[8], 0);
  // A lead byte below 0xA1 lies before the file: nothing is read.
  dot_test::ReadResult before = dot_test::read(lib, open, font::HZK16_LIBRARY, 0x41A1, 0);
  ASSERT_TRUE(before.glyph);
  EXPECT_EQ(dot_test::first(before.work, 32), std::vector<uint8_t>(32, 0));
}

TEST(GbIndex, SixteenBitSignedArithmetic) {
  EXPECT_EQ(font::gb_index(0xA1, 0xA1), 0);
  EXPECT_EQ(font::gb_index(0xB0, 0xA1), 15 * 94);
  EXPECT_EQ(font::gb_index(0xA1, 0x41), -96);
  EXPECT_LT(font::gb_index(0x00, 0x00), 0);
}

}  // namespace
