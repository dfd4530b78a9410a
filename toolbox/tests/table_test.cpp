// Transposing one table and overlaying one row, on tables drawn in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine/charset.h"
#include "toolbox/table_overlay.h"
#include "toolbox/table_transpose.h"

namespace toolbox {
namespace {

using Rows = std::vector<std::string>;

// In GB2312 a box-drawing character takes two bytes and fills two screen columns, so a byte offset
// in a converted row is also its column. In the UTF-8 literals it takes three bytes.
Rows gb_rows(const Rows& utf8) {
  Rows out;
  for (const std::string& row : utf8) out.push_back(pc::gb(row));
  return out;
}

Rows utf8_rows(const Rows& gb) {
  Rows out;
  for (const std::string& row : gb) out.push_back(pc::utf8(row));
  return out;
}

// Also checks that every row of the result is exactly `width` bytes long. The default room is
// 1048576 bytes, far more than these tables need.
Rows transposed(const Rows& utf8, size_t room = 1 << 20) {
  TransposedTable t;
  EXPECT_TRUE(transpose_table(gb_rows(utf8), room, t));
  for (const std::string& row : t.rows) EXPECT_EQ(row.size(), t.width);
  return utf8_rows(t.rows);
}

TEST(TransposeTest, ThreeRowsOfFourColumns) {
  const Rows source = {
      "┌─┬─┬─┬─┐",      //
      "│a1│b1│c1│d1│",  //
      "├─┼─┼─┼─┤",      //
      "│a2│b2│c2│d2│",  //
      "├─┼─┼─┼─┤",      //
      "│a3│b3│c3│d3│",  //
      "└─┴─┴─┴─┘",
  };
  const Rows expected = {
      "┌─┬─┬─┐",     //
      "│a1│a2│a3│",  //
      "├─┼─┼─┤",     //
      "│b1│b2│b3│",  //
      "├─┼─┼─┤",     //
      "│c1│c2│c3│",  //
      "├─┼─┼─┤",     //
      "│d1│d2│d3│",  //
      "└─┴─┴─┘",
  };
  EXPECT_EQ(transposed(source), expected) << "├ on the left edge becomes ┬ on the top";
}

// The left ┠ has to become ┯ on the top edge and turn back again, heavy and light strokes kept
// apart, and the right-aligned 3 has to keep its leading blank.
TEST(TransposeTest, TwiceGivesTheTableBack) {
  const Rows source = {
      "┏━┯━┓",    //
      "┃甲│乙┃",  //
      "┠─┼─┨",    //
      "┃丙│丁┃",  //
      "┠─┼─┨",    //
      "┃12│ 3┃",  //
      "┗━┷━┛",
  };
  EXPECT_EQ(transposed(transposed(source)), source);
}

// A number is not wrapped as a text is: " 12345" needs 6 bytes, so its new column grows to three
// ─. The 7 loses its spare blanks and fits in 2 bytes.
TEST(TransposeTest, ANumberWidensItsNewColumn) {
  const Rows source = {
      "┌─┬───┐",      //
      "│ab│ 12345│",  //
      "├─┼───┤",      //
      "│cd│     7│",  //
      "└─┴───┘",
  };
  const Rows expected = {
      "┌───┬─┐",      //
      "│ab    │cd│",  //
      "├───┼─┤",      //
      "│ 12345│ 7│",  //
      "└───┴─┘",
  };
  EXPECT_EQ(transposed(source), expected);
}

TEST(TransposeTest, ALongTextWrapsOverNewRows) {
  const Rows source = {
      "┌───┬─┐",      //
      "│abcdef│xy│",  //
      "└───┴─┘",
  };
  const Rows expected = {
      "┌─┐",   //
      "│ab│",  //
      "│cd│",  //
      "│ef│",  //
      "├─┤",   //
      "│xy│",  //
      "└─┘",
  };
  EXPECT_EQ(transposed(source), expected) << "the bars are repeated in the inserted rows";
}

TEST(TransposeTest, TooBigOrOdd) {
  const Rows source = gb_rows({"┌─┐", "│ab│", "└─┘"});
  TransposedTable t;
  // The result is 3 rows of 6 bytes, so 18 bytes of room are just enough.
  EXPECT_FALSE(transpose_table(source, 17, t)) << "no room for the transposed table";
  EXPECT_TRUE(transpose_table(source, 18, t));
  const Rows odd = gb_rows({"┌──┐", " │ab│", "└──┘"});
  EXPECT_FALSE(transpose_table(odd, 1 << 20, t)) << "rows of different widths";
  EXPECT_FALSE(transpose_table({}, 1 << 20, t));
}

TEST(TransposeTest, ColumnToRowWalksTheMergeCounts) {
  // A count stands for that many two-byte characters: the 3 covers offsets 2 to 7, the 0 covers
  // none, so offset 8 already belongs to row 3. An offset past the last count gives the number of
  // rows, 4.
  const std::vector<int> counts = {1, 3, 0, 1};
  const struct {
    size_t offset;
    int row;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {7, 1}, {8, 3}, {9, 3}, {10, 4}};
  for (const auto& c : cases) EXPECT_EQ(column_to_row(counts, c.offset), c.row) << c.offset;
}

TEST(TransposeTest, WidenColumnsFillsByTheRightArm) {
  TransposedTable t;
  t.rows = gb_rows({"┌┬┐", "││a", "┝┿┥"});
  t.width = 6;
  // Inserts two characters, 4 bytes, at offset 4. What fills them depends on the character before:
  // ┬ goes on as ─, ┿ as ━, and │, which has no right arm, as blanks.
  widen_columns(t, 4, 2);
  EXPECT_EQ(utf8_rows(t.rows), (Rows{"┌┬──┐", "││    a", "┝┿━━┥"}));
  EXPECT_EQ(t.width, 10u);
}

TEST(OverlayRowTest, Numbers) {
  const struct {
    const char* what;
    const char* accumulated;
    const char* table;
    OverlaySign sign;
    const char* result;
  } cases[] = {
      {"added", "│ 1.5│x│", "│2.25│y│", OverlaySign::add, "│3.75│x│"},
      {"subtracted", "│  10│", "│  -3│", OverlaySign::subtract, "│  13│"},
      {"cents", "│0.05│", "│0.05│", OverlaySign::add, "│ 0.1│"},
      {"commas go", "│1,234│", "│  100│", OverlaySign::add, "│ 1334│"},
      {"put in place", "│  99│", "│   5│", OverlaySign::replace, "│   5│"},
      {"into a blank cell", "│    │", "│  42│", OverlaySign::add, "│  42│"},
      {"a blank table cell leaves it", "│  42│", "│    │", OverlaySign::add, "│  42│"},
      {"too long for the cell", "│99│", "│99│", OverlaySign::add, "│**│"},
      {"texts stay", "│ab│", "│cd│", OverlaySign::add, "│ab│"},
  };
  // `overlay_row` changes the row in place and returns only the mismatches. 99 + 99 = 198 needs
  // three characters, so the two-byte cell is starred.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string row = pc::gb(c.accumulated);
    EXPECT_TRUE(overlay_row(row, pc::gb(c.table), c.sign).empty());
    EXPECT_EQ(pc::utf8(row), c.result);
  }
}

// Each mismatch keeps both rows from the clashing cell to the end. The third cell is still added,
// 1 + 2 = 3, and the bad columns are named after the last bar.
TEST(OverlayRowTest, ANumberAgainstATextIsMarked) {
  std::string row = pc::gb("│ 12│ ab│  1│");
  const auto mismatches = overlay_row(row, pc::gb("│ xy│ 34│  2│"), OverlaySign::add);
  ASSERT_EQ(mismatches.size(), 2u);
  EXPECT_EQ(pc::utf8(mismatches[0].accumulated), " 12│ ab│  1│");
  EXPECT_EQ(pc::utf8(mismatches[0].table), " xy│ 34│  2│");
  EXPECT_EQ(pc::utf8(row), "│ 12│ ab│  3│ERROR IN C1,C2");
}

}  // namespace
}  // namespace toolbox
