#include "font/detail/font_selection.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pc/machine/memory.h"

namespace {

using font::OUTLINE_SIZE;
using font::RouteKind;
using font::ServiceState;
using SlotTable = std::array<uint8_t, font::DOT_SLOTS>;

// A slot table from a text of 25 characters: '.' = no library, 'y' = screen
// capture, a digit = that library number + 1.
SlotTable slots(const std::string& text) {
  SlotTable t{};
  for (size_t i = 0; i < t.size(); ++i) {
    char c = text[i];
    t[i] = c == '.' ? 0 : c == 'y' ? font::SCREEN_CAPTURE_SLOT : static_cast<uint8_t>(c - '0');
  }
  return t;
}

SlotTable map_of(std::array<int, 25> values) {
  SlotTable t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(values[i]);
  return t;
}

TEST(SizeMap, OnlyHzk16FallsBackToTheSmallerClass) {
  SlotTable only_hzk16 = slots("8....8...................");
  EXPECT_EQ(font::build_size_map(only_hzk16, false),
            map_of({1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}));
}

TEST(SizeMap, NothingPresentUsesTheCaptureSlots) {
  SlotTable capture = slots("y....y...................");
  EXPECT_EQ(font::build_size_map(capture, false),
            map_of({1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}));
}

TEST(SizeMap, OutlineFontsTakeSizesAboveTheLargestSlot) {
  // HZK16 (A F) and a 40-dot Song library (I): classes 1-3 of row 1 use the
  // next slot up, class 4 goes to the outlines, and so does every class of a
  // row without a library of its own.
  SlotTable t = slots("8....8..2................");
  EXPECT_EQ(font::build_size_map(t, true),
            map_of({1,  99, 99, 99, 99, 6,  9,  9,  9,  99, 99, 99, 99,
                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}));
  // Without outlines the smaller classes serve, and the rows borrow row 1's.
  EXPECT_EQ(font::build_size_map(t, false),
            map_of({1, 1, 1, 1, 1, 6, 9, 9, 9, 9, 6, 9, 9, 9, 9, 6, 9, 9, 9, 9, 6, 9, 9, 9, 9}));
}

TEST(SizeMap, RowsBorrowFromTheFirstChineseRowThatHasTheClass) {
  // Only Song 16 (row 2, class 0) and Kai 24 (row 3, class 1): row 3 takes
  // the next larger slot for class 0; rows 1 and 4 borrow from row 2; the
  // symbol row is never filled from other rows.
  SlotTable t = slots(
      "....."
      "....."
      "5...."
      ".5..."
      ".....");
  EXPECT_EQ(font::build_size_map(t, false),
            map_of({0,  0,  0,  0,  0,  11, 11, 11, 11, 11, 11, 11, 11,
                    11, 11, 17, 17, 17, 17, 17, 11, 11, 11, 11, 11}));
}

TEST(SizeClass, ByWidthPlusHeight) {
  struct Case {
    int sum;
    bool outline;
    int size_class;
  };
  const Case cases[] = {
      {32, false, 0}, {39, false, 0}, {40, false, 1}, {48, true, 1},   {55, true, 1},
      {56, true, 2},  {71, true, 2},  {80, false, 3}, {87, false, 3},  {96, false, 4},
      {103, true, 4}, {104, true, 5}, {120, true, 5}, {120, false, 4}, {1120, false, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(font::size_class_of(c.sum, c.outline), c.size_class) << c.sum << " " << c.outline;
}

TEST(TypefaceRow, SymbolsTypefacesAndTheirLimits) {
  struct Case {
    uint16_t code;
    uint16_t typeface;
    bool outline;
    int row;
  };
  const Case cases[] = {
      {0xA1A1, 2, true, -1}, {0xAFFE, 0, false, -1}, {0x80A1, 0, false, -1}, {0xB0A1, 0, false, 0},
      {0xB0A1, 3, false, 3}, {0xB0A1, 4, false, 0},  {0xB0A1, 4, true, 4},   {0xB0A1, 23, true, 23},
      {0xB0A1, 24, true, 0}, {0xB0A1, 30, true, 0},  {0xB0A1, 30, false, 0}, {0xF7FE, 1, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font::typeface_row_of(c.code, c.typeface, c.outline), c.row)
        << std::hex << c.code << std::dec << " typeface " << c.typeface;
  }
}

TEST(SpecialRows, SpecialSymbolsAndTableLines) {
  EXPECT_TRUE(font::is_special_symbol(0xADA1));
  EXPECT_TRUE(font::is_special_symbol(0xADF8));
  EXPECT_FALSE(font::is_special_symbol(0xADF9));
  EXPECT_FALSE(font::is_special_symbol(0xACA1));
  EXPECT_FALSE(font::is_table_line_char(0xA9A3));
  EXPECT_TRUE(font::is_table_line_char(0xA9A4));
  EXPECT_TRUE(font::is_table_line_char(0xA9EF));
  EXPECT_FALSE(font::is_table_line_char(0xA9F0));
  EXPECT_FALSE(font::is_table_line_char(0xAAA4));
}

ServiceState with_outlines() {
  ServiceState s;
  s.first_outline = 1;
  for (int t = 0; t < font::OUTLINE_TYPEFACES; ++t) s.outline_map[t] = static_cast<uint8_t>(t);
  return s;
}

TEST(OutlineTypeface, SymbolRowsExchangesAndMap) {
  ServiceState s = with_outlines();
  s.outline_map[5] = 0;  // typeface 5 has no library of its own
  struct Case {
    uint16_t code;
    uint16_t typeface;
    int outline_typeface;
  };
  const Case cases[] = {
      {0xA1A1, 3, 24},  {0xAFA1, 0, 24}, {0xADA1, 7, 24}, {0x80A1, 3, 0}, {0xB0A1, 0, 0},
      {0xB0A1, 4, 7},   {0xB0A1, 7, 4},  {0xB0A1, 6, 8},  {0xB0A1, 8, 6}, {0xB0A1, 5, 0},
      {0xB0A1, 23, 23}, {0xB0A1, 30, 0}, {0xB0A1, 24, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font::outline_typeface_for(s, c.code, c.typeface), c.outline_typeface)
        << std::hex << c.code << std::dec << " typeface " << c.typeface;
  }
}

TEST(Route, DotSlotOrOutline) {
  ServiceState only_hzk16;
  only_hzk16.slot_library = slots("8....8...................");
  only_hzk16.size_map = font::build_size_map(only_hzk16.slot_library, false);

  ServiceState outlines = with_outlines();
  outlines.slot_library = only_hzk16.slot_library;
  outlines.size_map = font::build_size_map(outlines.slot_library, true);

  struct Case {
    const ServiceState* state;
    uint16_t code, typeface, width, height;
    RouteKind kind;
    int slot, library, glyph_size, outline_typeface;
  };
  const Case cases[] = {
      // Song 24 x 24 with only HZK16: the 16-dot glyph, scaled later.
      {&only_hzk16, 0xB0A1, 0, 24, 24, RouteKind::dot_matrix, 5, 7, 16, -1},
      {&only_hzk16, 0xB0A1, 30, 24, 24, RouteKind::dot_matrix, 5, 7, 16, -1},
      {&only_hzk16, 0xB0A1, 3, 60, 60, RouteKind::dot_matrix, 5, 7, 16, -1},
      {&only_hzk16, 0xA1A1, 0, 16, 16, RouteKind::dot_matrix, 0, 7, 16, -1},
      {&only_hzk16, 0xADA1, 0, 16, 16, RouteKind::outline, -1, -1, 0, 24},
      // With outlines and no 24-dot library a 24 x 24 glyph is an outline.
      {&outlines, 0xB0A1, 0, 16, 16, RouteKind::dot_matrix, 5, 7, 16, -1},
      {&outlines, 0xB0A1, 0, 24, 24, RouteKind::outline, -1, -1, 0, 0},
      {&outlines, 0xB0A1, 30, 24, 24, RouteKind::outline, -1, -1, 0, 0},
      {&outlines, 0xB0A1, 2, 60, 60, RouteKind::outline, -1, -1, 0, 2},
      {&outlines, 0xB0A1, 5, 16, 16, RouteKind::outline, -1, -1, 0, 5},
      {&outlines, 0xA1A1, 5, 24, 24, RouteKind::outline, -1, -1, 0, 24},
  };
  for (const Case& c : cases) {
    font::GlyphRoute r =
        font::choose_dot_or_outline(*c.state, c.code, c.typeface, c.width, c.height);
    SCOPED_TRACE(::testing::Message() << std::hex << c.code << std::dec << " typeface "
                                      << c.typeface << " " << c.width << "x" << c.height);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.slot, c.slot);
    EXPECT_EQ(r.library, c.library);
    EXPECT_EQ(r.glyph_size, c.glyph_size);
    EXPECT_EQ(r.outline_typeface, c.outline_typeface);
  }
}

TEST(SizeLimit, BitmapAnd560) {
  struct Case {
    uint16_t width, height, row_bytes, rows;
    uint16_t limited_width, limited_height;
  };
  const Case cases[] = {
      {600, 600, 80, 610, 560, 560},   // large enough bitmap: 560 x 560
      {700, 500, 100, 610, 560, 500},  // over 313 600 pixels: each side at most 560
      {600, 500, 80, 610, 600, 500},   // 300 000 pixels: no cut
      {640, 480, 80, 610, 640, 480},   // 307 200 pixels: no cut
      {48, 48, 4, 100, 32, 48},        // no wider than the bitmap
      {48, 48, 10, 40, 48, 37},        // three rows less than the bitmap
      {16, 16, 2, 2, 16, 0},           // fewer than three rows: nothing left
  };
  for (const Case& c : cases) {
    pc::Memory memory;
    fontproto::FontRequestBlock block(memory, {0x2000, 0});
    block.set(fontproto::field::WIDTH, c.width);
    block.set(fontproto::field::HEIGHT, c.height);
    block.set(fontproto::field::OUT_ROW_BYTES, c.row_bytes);
    block.set(fontproto::field::OUT_ROWS, c.rows);
    font::limit_glyph_size(block);
    EXPECT_EQ(block.get(fontproto::field::WIDTH), c.limited_width) << c.width << "x" << c.height;
    EXPECT_EQ(block.get(fontproto::field::HEIGHT), c.limited_height) << c.width << "x" << c.height;
  }
}

}  // namespace
