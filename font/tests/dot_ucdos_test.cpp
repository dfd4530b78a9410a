// The UCDOS libraries of one size and kind, with the 2.13 layouts.
#include <gtest/gtest.h>

#include "font/tests/dot_test_util.h"

namespace {

using dot_test::Library;
using dot_test::pattern;

constexpr int UCDOS_24_S = 10;
constexpr int UCDOS_40_S = 20;

TEST(UcdosReader, RowsAndOrientationBySize) {
  struct Case {
    int size_class;
    uint16_t code;
    int file_row;
    int orientation;
  };
  const Case cases[] = {
      {1, 0xB0A1, 0, 1},            // 24 dots: Chinese from row 0, by columns
      {1, 0xA3B0, 0xA3 - 0xA1, 1},  // the symbol files start at 0xA1
      {2, 0xB1A2, 1, 0},            // 32 dots by rows
      {4, 0xD7F9, 0xD7 - 0xB0, 0},  // 48 dots
  };
  for (const Case& c : cases) {
    int size = (2 + c.size_class) * (2 + c.size_class) * 8;
    Library lib;
    lib.put((static_cast<std::size_t>(c.file_row) * 94 + (c.code & 0xFF) - 0xA1) * size,
            pattern(static_cast<std::size_t>(size), 3));
    font::DotLibraryFile open;
    open.driver = font::dot_driver_named("ucdos");
    dot_test::ReadResult r = dot_test::read(lib, open, UCDOS_24_S, c.code, c.size_class);
    ASSERT_TRUE(r.glyph);
    EXPECT_EQ(r.glyph->width, 16 + 8 * c.size_class);
    EXPECT_EQ(r.glyph->orientation_code(), c.orientation) << c.size_class;
    EXPECT_EQ(dot_test::first(r.work, static_cast<std::size_t>(size)),
              pattern(static_cast<std::size_t>(size), 3));
  }
}

TEST(UcdosReader, Layout213JoinsTheColumnTails) {
  // 32 dots: 32 columns of 4 bytes, stored as every column's first byte,
  // then every column's last three bytes.
  std::vector<uint8_t> stored(128);
  for (int c = 0; c < 32; ++c) {
    stored[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c + 1);  // heads
    for (int k = 0; k < 3; ++k)
      stored[static_cast<std::size_t>(32 + 3 * c + k)] = static_cast<uint8_t>(0x80 + 3 * c + k);
  }
  Library lib;
  lib.put(0, stored);
  font::DotLibraryFile open;
  open.driver = font::dot_driver_named("ucdos");
  open.layout_213 = true;
  dot_test::ReadResult r = dot_test::read(lib, open, UCDOS_24_S, 0xB0A1, 2);
  ASSERT_TRUE(r.glyph);
  EXPECT_EQ(r.glyph->orientation_code(), 1);
  EXPECT_EQ(r.work[0], 1);
  EXPECT_EQ(r.work[1], 0x80);
  EXPECT_EQ(r.work[3], 0x82);
  EXPECT_EQ(r.work[4], 2);
  EXPECT_EQ(r.work[4 * 31], 32);
  EXPECT_EQ(r.work[4 * 31 + 3], 0x80 + 3 * 31 + 2);
}

TEST(UcdosReader, Layout213FortyDotsAreThirtySixColumnsWithFourRowsDropped) {
  Library lib;
  // The second glyph: 180 bytes at 180.
  lib.put(180, pattern(180, 9));
  font::DotLibraryFile open;
  open.driver = font::dot_driver_named("ucdos");
  open.layout_213 = true;
  dot_test::ReadResult r = dot_test::read(lib, open, UCDOS_40_S, 0xB0A2, 3);
  ASSERT_TRUE(r.glyph);
  EXPECT_EQ(r.glyph->width, 36);
  EXPECT_EQ(r.glyph->height, 40);
  EXPECT_EQ(r.glyph->row_bytes, 5);
  EXPECT_EQ(r.glyph->orientation_code(), 5);
  // Column 0 is the first 2 head bytes, then the first 3 tail bytes.
  std::vector<uint8_t> p = pattern(180, 9);
  EXPECT_EQ(r.work[0], p[0]);
  EXPECT_EQ(r.work[1], p[1]);
  EXPECT_EQ(r.work[2], p[72]);
  EXPECT_EQ(r.work[4], p[74]);
  EXPECT_EQ(r.work[180], 0);  // the rows the transpose needs are clear
}

}  // namespace
