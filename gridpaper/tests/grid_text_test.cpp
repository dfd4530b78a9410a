// The grid text operations on their own: what a source line keeps, how cells
// are counted and cut, and the three lines of a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tableline.h"
#include "gridpaper/grid_text.h"
#include "tests/harness/harness.h"

namespace gridpaper {
namespace {

using qivo_test::gb;

// Checks the grid text functions one by one against exact bytes, without opening a document or
// drawing a page. The tests go from cleaning a source line, through counting and cutting cells, to
// the three lines of a row, the attribute tracker and the dashes of the sample. Expected values
// mix converted Chinese text with raw code bytes. The row tests use this helper to count
// junctions, since a merged cell shows up as a junction missing from the rules above and below.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(GridText, SourceLinesKeepWhatTheGridCanCarry) {
  struct Case {
    std::string line, text;
    int flags;
  };
  // A literal is split wherever the character after a hex escape is itself a hex digit: in
  // "\xDEcd" the escape would swallow the c and d. The unclosed "^(" and "^$" cases stay as they
  // are, while a "^" before an ordinary letter loses only the caret.
  const std::vector<Case> cases = {
      {gb("┌──┬──┐"), "", GRID_DROP},
      {gb("│甲│乙│"), "", GRID_DROP},
      {"^@anything", "", GRID_DROP},
      {"^@%Title", "^@%Title", GRID_HEADER_PAGE},
      {"^@$Foot", "^@$Foot", GRID_HEADER_FOOT},
      {"ab^^cd", "abcd", GRID_PAGE_BREAK},
      {"ab\x89\xDE\x89\xDE"
       "cd",
       "abcd", GRID_PAGE_BREAK},
      {"a^&(X.PCX,1,2)b^\\(1,2)c^*(3,4)d", "abcd", 0},
      {"a^(b", "a^(b", 0},
      {"x^$raw$^y", "xy", 0},
      {"x^$raw", "x^$raw", 0},
      {"ab^@cd", "ab", 0},
      {"a^xb", "axb", 0},
      {"\x94\x9D" + gb("标题"), gb("标题"), GRID_CENTRED},
      {"\x94\x9E"
       "R",
       "R", GRID_RIGHT},
      // Kept: marks, typefaces, attributes but boxes, relief and patterns.
      {"\x88\xFE\x91\x81\x94\x80\x94\x82\x95\x88\x92\x8A\x96\x81z",
       "\x88\xFE\x91\x81\x94\x80\x95\x88z", 0},
      {gb("一─二━三"), gb("一") + "\xA1\xAA" + gb("二") + "\xA1\xAA" + gb("三"), 0},
      {"\xB0"
       "A\xA1\xA1"
       "B\tC\x1E",
       "A  BC", 0},
      {gb("甲") + "\xB0", gb("甲"), 0},
  };
  for (const Case& c : cases) {
    const GridText g = to_grid_text(c.line);
    EXPECT_EQ(g.text, c.text) << c.line;
    EXPECT_EQ(g.flags, c.flags) << c.line;
  }
}

TEST(GridText, CellsCountCharactersAndPairsOfHalfCells) {
  struct Case {
    std::string text;
    bool drop_leading;
    std::string compact;
    int count;
  };
  // In the first case AB is one cell, the single blank is doubled so that the character starts on
  // a whole cell, and the character is the third. Keeping the two leading blanks adds a fourth. In
  // the case with ABC, the leading code takes no cell and the three letters round up to two,
  // though no blank is added at the end.
  const std::vector<Case> cases = {
      {"  AB " + gb("中"), true, "AB  " + gb("中"), 3},
      {"  AB " + gb("中"), false, "  AB  " + gb("中"), 4},
      {gb("中") + "   ", false, gb("中"), 1},
      {"\x91\x81" + gb("中文") + "ABC", false, "\x91\x81" + gb("中文") + "ABC", 4},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    const Cells cells = cells_of(c.text, c.drop_leading);
    EXPECT_EQ(cells.text, c.compact) << c.text;
    EXPECT_EQ(cells.count, c.count) << c.text;
  }
  EXPECT_EQ(cell_bytes(gb("中文") + "AB", 2), 4);
  EXPECT_EQ(cell_bytes("AB" + gb("中"), 1), 2);
  // Two code bytes and two character bytes: a cut takes along the codes before the cell, so the
  // character keeps its typeface.
  EXPECT_EQ(cell_bytes("\x91\x81" + gb("中文"), 1), 4);
}

// The three lines of a row are table lines a table scanner recognises, in
// every position and with or without the frame.
TEST(GridText, RowLinesAreTableLines) {
  for (const bool framed : {true, false}) {
    for (const RowKind kind : {RowKind::first, RowKind::middle, RowKind::last}) {
      // The junctions of the top line: one between every two cells drawn.
      const std::vector<std::pair<std::string, int>> texts = {
          {"", 11}, {gb("中文") + "AB C " + gb("字"), 9}, {"ABCDEFGHIJKLMNOPQ", 3}};
      // Twelve cells have 11 inner junctions, and each merge removes some. "AB C " is 5
      // half-cells, so 3 cells merge and 2 junctions go, leaving 9; the 17 letters fill 9 cells,
      // lose 8 and leave 3.
      for (const auto& [text, junctions] : texts) {
        const GridRow row = build_grid_row(text, 12, framed, kind);
        for (const std::string* line : {&row.top, &row.text, &row.bottom}) {
          int columns = 0;
          EXPECT_TRUE(qivo::is_table_line_kind(qivo::classify_table_line(line->c_str(), columns)))
              << framed << " " << static_cast<int>(kind) << " " << text;
        }
        EXPECT_EQ(count_of(row.top, "\xA9\xD0"), junctions) << text;
        EXPECT_EQ(count_of(row.bottom, "\xA9\xD8"), junctions) << text;
      }
    }
  }
}

TEST(GridText, TwoAsciiCharactersShareACellThreeMergeTwoCells) {
  const GridRow pair = build_grid_row("AB", 12, true, RowKind::middle);
  EXPECT_NE(pair.text.find("\xA9\xA6\x92\x87\x99\xC3"
                           "AB"),
            std::string::npos);
  // A pair fits into one cell, so nothing merges and all 11 junctions remain.
  EXPECT_EQ(count_of(pair.top, "\xA9\xD0"), 11);

  const GridRow three = build_grid_row("ABC", 12, true, RowKind::middle);
  // Two merged cells: the text padded to four half-cells, the spacing undone.
  EXPECT_NE(three.text.find("\x92\x86\x99\xBF"
                            "ABC \x99\xBD  "),
            std::string::npos);
  // Three letters need two cells, which costs the one junction between them.
  EXPECT_EQ(count_of(three.top, "\xA9\xD0"), 10);
  EXPECT_EQ(three.top.substr(0, 4), "\xA9\xA7\xA9\xC0");  // ┃├

  // The blank before a lone letter moves behind it, so the letter stands at the left of its cell.
  const GridRow lone = build_grid_row(" A", 12, false, RowKind::first);
  EXPECT_NE(lone.text.find("\x92\x86"
                           "A "),
            std::string::npos);
  EXPECT_EQ(lone.top.substr(0, 2), "\xA9\xC4");  // ┠
}

TEST(GridText, ARowOfCharactersDrawsEachInItsCell) {
  const std::string text = gb("天地");
  const GridRow row = build_grid_row(text, 12, true, RowKind::first);
  const std::string sep = "\x92\x8A\x99\xBB";
  // The length is summed piece by piece: side frame, edge codes, cell bar, size and spacing codes,
  // then the character, 14 bytes in all.
  EXPECT_EQ(row.text.substr(0, 2 + 4 + 2 + 4 + 2),
            "\xA9\xA7" + sep + "\xA9\xA6" + "\x92\x86\x99\xC3" + gb("天"));
  EXPECT_EQ(row.top.substr(0, 4), "\xA9\xA7\xA9\xB0");                  // ┃┌
  EXPECT_EQ(row.top.substr(row.top.size() - 4), "\xA9\xB4\xA9\xA7");    // ┐┃
  EXPECT_EQ(row.text.substr(row.text.size() - 4), "\xA9\xA6\xA9\xA7");  // │┃
}

// One row byte for byte: a character, a pair of letters, ten empty cells;
// size and spacing codes only where they change on each line.
TEST(GridText, AMiddleRowByteForByte) {
  const std::string bar = "\xA9\xA6", thick = "\xA9\xA7", h = "\xA9\xA4";
  const std::string down = "\xA9\xD0", up = "\xA9\xD8", left_tee = "\xA9\xC0";
  const std::string right_tee = "\xA9\xC8";
  const std::string edge_tight = "\x92\x8A\x99\xBB", edge_loose = "\x92\x8A\x99\xBF";
  const GridRow row = build_grid_row(gb("中") + "AB", 12, true, RowKind::middle);

  // The cell contents change the size code, so each edge after a filled cell has to set it again.
  // On the rules above and below it stays in force, and there the third edge needs only the new
  // spacing.
  std::string text = thick + edge_tight + bar + "\x92\x86\x99\xC3" + gb("中") + edge_tight + bar +
                     "\x92\x87\x99\xC3"
                     "AB" +
                     edge_loose + bar + "  ";
  // The third cell is already written above with its own edge code; these nine bring the row to
  // 12.
  for (int i = 0; i < 9; ++i) text += bar + "  ";
  text += bar + thick;
  EXPECT_EQ(row.text, text);

  std::string top = thick + left_tee + edge_tight + h + down + h + "\x99\xBF" + down + h;
  std::string bottom = thick + left_tee + edge_tight + h + up + h + "\x99\xBF" + up + h;
  for (int i = 0; i < 9; ++i) {
    top += down + h;
    bottom += up + h;
  }
  EXPECT_EQ(row.top, top + right_tee + thick);
  EXPECT_EQ(row.bottom, bottom + right_tee + thick);
}

TEST(GridText, TheTrackerSwitchesStatesOffAndOnAgain) {
  AttributeTracker t;
  EXPECT_EQ(t.close_attributes(), "\x88\xFD");
  EXPECT_EQ(t.reopen_attributes(), "");
  // Two marks are opened, and 0x94 0x84 is ended at once by 0x94 0x85, so it must leave no trace
  // in either string.
  t.follow(
      "\x94\x80\x88\xFE"
      "a\x88\xFE\x91\x83\x94\x8B\x95\x8A\x94\x84\x94\x85");
  // One 0x88 0xFF closes both marks, but reopening has to write 0x88 0xFE twice to restore the
  // count.
  EXPECT_EQ(t.close_attributes(), "\x88\xFD\x94\x81\x94\x8D\x88\xFF\x95\x8F\x91\x80");
  EXPECT_EQ(t.reopen_attributes(), "\x94\x80\x88\xFE\x88\xFE\x94\x8B\x95\x8A\x91\x83");
  // The single 0x88 0xFF followed here must clear both marks, or the next close would still
  // contain one.
  t.follow("\x88\xFF\x94\x81\x94\x8D\x95\x8F\x91\x80");
  EXPECT_EQ(t.close_attributes(), "\x88\xFD");
}

TEST(GridText, DashesOnCharacterBoundariesBecomeHyphensInTheSample) {
  // Four bytes replace four, so the row keeps its width. In the second case a plain byte search
  // would find the dashes at offset 1, across the halves of other characters.
  EXPECT_EQ(gzx_row_text("a\xA1\xAA\xA1\xAA"
                         "b"),
            "a----b");
  // 0xAA 0xA1 would be a dash pair only off the boundary: left alone.
  EXPECT_EQ(gzx_row_text("\xB0\xA1\xAA\xA1\xAA\xB0"), "\xB0\xA1\xAA\xA1\xAA\xB0");
}

}  // namespace
}  // namespace gridpaper
