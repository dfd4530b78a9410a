// Table-line characters: shapes, forms, transposition, scanners.
#include "common/tableline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/machine/charset.h"

namespace qivo {
namespace {

using pc::gb;

// The counter is an int because a uint8_t could never reach 256 and the loop would not end. The
// bytes come back in ascending order. The loops over this list test just what is_table_line_second
// accepts, so the count of 68 below also guards them against a predicate that accepts too little.
std::vector<uint8_t> all_table_seconds() {
  std::vector<uint8_t> out;
  for (int s = 0; s < 256; ++s) {
    if (is_table_line_second(static_cast<uint8_t>(s))) out.push_back(static_cast<uint8_t>(s));
  }
  return out;
}

// Which arms a shape has at all (bit k-1 for arm k), whatever their weight.
int directions(uint8_t arms) {
  int mask = 0;
  for (int k = 0; k < 4; ++k) {
    // Each arm has two bits, the right arm lowest. For 0x49 (┞) the pairs are right 1, up 2, left
    // 0 and down 1, so the mask becomes 1 | 2 | 8 = 11.
    if ((arms >> (2 * k)) & 3) mask |= 1 << k;
  }
  return mask;
}

std::string hex(std::string_view bytes) {
  std::string out;
  // The bytes are read as unsigned char because a negative char shifted right by four would index
  // before the digit string. "\xA9\xA4" gives "A9 A4", with a blank between bytes and none at the
  // ends.
  for (unsigned char c : bytes) {
    static const char* digits = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(TableLineShapesTest, TellingRows) {
  const std::pair<const char*, uint8_t> rows[] = {
      {"─", 0x11}, {"━", 0x22}, {"│", 0x44}, {"┃", 0x88}, {"┌", 0x41}, {"┍", 0x42},
      {"┐", 0x50}, {"└", 0x05}, {"┘", 0x14}, {"┞", 0x49}, {"┼", 0x55}, {"╋", 0xAA},
  };
  // These values are written out by hand and anchor the weights, while the later tests mostly
  // compare the tables with one another. ┍ is 0x42: 2 in the lowest pair is a thick right arm, 1
  // in the highest a thin down arm.
  for (const auto& [ch, arms] : rows) {
    const std::string bytes = gb(ch);
    // The size is asserted before bytes[1] is used as an index, so a character that does not
    // convert to two bytes ends the test here.
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_EQ(static_cast<uint8_t>(bytes[0]), TABLE_LINE_LEAD) << ch;
    EXPECT_EQ(table_line_arms[static_cast<uint8_t>(bytes[1])], arms) << ch;
  }
}

TEST(TableLineShapesTest, ExactlyTheSixtyEightCharactersHaveArms) {
  int count = 0;
  for (int s = 0; s < 256; ++s) {
    const auto second = static_cast<uint8_t>(s);
    EXPECT_EQ(table_line_arms[second] != 0, is_table_line_second(second)) << s;
    // ARM_ANY answers 1 or 0 and not an arm weight or a mask, so a character with thick arms must
    // still give 1.
    EXPECT_EQ(table_line_arm(second, ARM_ANY), is_table_line_second(second) ? 1 : 0);
    if (table_line_arms[second] != 0) ++count;
  }
  // The seconds are 0xA4 to 0xA7 and 0xB0 to 0xEF, which makes 4 + 64 = 68. The gap between the
  // two runs belongs to the dashed lines.
  EXPECT_EQ(count, TABLE_LINE_CHAR_COUNT);
  EXPECT_EQ(table_line_arm(0xA8, ARM_ANY), 0) << "dashed lines are no table-line characters";
  EXPECT_EQ(table_line_arm(0x41, ARM_RIGHT), 0);
  // 0xB0 is a table character, but arms are numbered 1 to 4. An arm number past ARM_DOWN must give
  // 0 and not read neighbouring bits.
  EXPECT_EQ(table_line_arm(0xB0, 5), 0);
}

TEST(TableLineShapesTest, GroupsShareAShapeFromAllThinToAllThick) {
  struct Group {
    uint8_t first, last;
    int directions;  // right 1, up 2, left 4, down 8
  };
  const Group groups[] = {
      {0xA4, 0xA5, 1 | 4},     {0xA6, 0xA7, 2 | 8},     {0xB0, 0xB3, 1 | 8},
      {0xB4, 0xB7, 4 | 8},     {0xB8, 0xBB, 1 | 2},     {0xBC, 0xBF, 2 | 4},
      {0xC0, 0xC7, 1 | 2 | 8}, {0xC8, 0xCF, 2 | 4 | 8}, {0xD0, 0xD7, 1 | 4 | 8},
      {0xD8, 0xDF, 1 | 2 | 4}, {0xE0, 0xEF, 15},
  };
  for (const Group& g : groups) {
    std::set<uint8_t> shapes;
    for (int s = g.first; s <= g.last; ++s) {
      const uint8_t arms = table_line_arms[s];
      EXPECT_EQ(directions(arms), g.directions) << std::hex << s;
      shapes.insert(arms);
    }
    // A set drops duplicates, so its size equals the length of the range just when no two
    // characters have the same arms. In 0xC0 to 0xC7, three arms of two weights give 2 * 2 * 2 = 8
    // combinations, and all must occur.
    EXPECT_EQ(shapes.size(), static_cast<size_t>(g.last - g.first + 1)) << "all weights differ";
    // The ends of each range are fixed too: the first code has all its arms thin and the last has
    // them all thick, while the codes between mix weights.
    for (int k = ARM_RIGHT; k <= ARM_DOWN; ++k) {
      const bool has = (g.directions >> (k - 1)) & 1;
      EXPECT_EQ(table_line_arm(g.first, k), has ? ARM_THIN : ARM_NONE);
      EXPECT_EQ(table_line_arm(g.last, k), has ? ARM_THICK : ARM_NONE);
    }
  }
}

TEST(TableLineShapesTest, RightArmClasses) {
  // Each list has 25 seconds in ascending order, 50 together. The other 18 table characters, such
  // as │ and ┐, have no right arm and belong to neither list.
  EXPECT_EQ(hex(RIGHT_ARM_THIN),
            "A4 B0 B2 B8 BA C0 C2 C3 C4 D0 D1 D4 D5 D8 D9 DC DD E0 E1 E4 E5 E6 E7 E9 ED");
  EXPECT_EQ(hex(RIGHT_ARM_THICK),
            "A5 B1 B3 B9 BB C1 C5 C6 C7 D2 D3 D6 D7 DA DB DE DF E2 E3 E8 EA EB EC EE EF");
}

TEST(TableLineShapesTest, EnglishPairsKeepTheShape) {
  // Indexed by the weight of the left arm: none gives a blank, thin a single line, thick a double
  // line. The left byte of a pair has to carry the line on towards the character before it.
  constexpr uint8_t LEFT_BYTE[3] = {0x20, 0xC4, 0xCD};
  for (uint8_t t : all_table_seconds()) {
    const uint8_t* pair = ENGLISH_LINE_PAIRS[t - ENGLISH_PAIRS_FIRST];
    EXPECT_EQ(pair[0], LEFT_BYTE[table_line_arm(t, ARM_LEFT)]) << std::hex << int{t};
    // Just the directions are compared here, so a right byte whose weights differ from those of
    // the original character still passes.
    EXPECT_EQ(directions(detail::CP437_ARMS[pair[1]]), directions(table_line_arms[t]))
        << std::hex << int{t};
  }
  // The pair table has no gap for the dashed seconds, so their rows must exist and repeat the four
  // straight-line rows. 0xA8 is row 4 and equals row 0 (0xA4); 0xAF is row 11 and equals row 3
  // (0xA7).
  for (int t = 0xA8; t <= 0xAF; ++t) {
    EXPECT_EQ(ENGLISH_LINE_PAIRS[t - 0xA4][0], ENGLISH_LINE_PAIRS[(t - 0xA4) % 4][0]);
    EXPECT_EQ(ENGLISH_LINE_PAIRS[t - 0xA4][1], ENGLISH_LINE_PAIRS[(t - 0xA4) % 4][1]);
  }
}

TEST(TableLineWeightTest, ThinAndThickKeepTheShapeAndAreIdempotent) {
  for (uint8_t t : all_table_seconds()) {
    const uint8_t thin = table_line_weighted(t, WEIGHT_THIN);
    const uint8_t thick = table_line_weighted(t, WEIGHT_THICK);
    EXPECT_EQ(table_line_weighted(t, WEIGHT_KEEP), t);
    EXPECT_EQ(directions(table_line_arms[thin]), directions(table_line_arms[t]));
    EXPECT_EQ(directions(table_line_arms[thick]), directions(table_line_arms[t]));
    for (int k = ARM_RIGHT; k <= ARM_DOWN; ++k) {
      // Arms that are absent have no weight to compare. The direction checks above already make
      // sure that none was added.
      if (table_line_arm(t, k) == ARM_NONE) continue;
      EXPECT_EQ(table_line_arm(thin, k), ARM_THIN) << std::hex << int{t};
      EXPECT_EQ(table_line_arm(thick, k), ARM_THICK) << std::hex << int{t};
    }
    EXPECT_EQ(table_line_weighted(thin, WEIGHT_THIN), thin);
    EXPECT_EQ(table_line_weighted(thick, WEIGHT_THICK), thick);
    // Going through thin first must end at the same character as going straight to thick, so
    // nothing of the original weights may influence the result.
    EXPECT_EQ(table_line_weighted(thin, WEIGHT_THICK), thick);
  }
}

// The line is taken by value because the conversion writes into it, so the caller's string stays
// usable for further calls. The string keeps its size, which fits a conversion that replaces two
// bytes by two.
std::string converted(std::string line, char form, char weight) {
  convert_table_line_chars(line.data(), form, weight);
  return line;
}

TEST(ConvertTableLineCharsTest, Examples) {
  const std::string box = gb("┏━┓");
  // Two bytes become two for each character: ┏ has no left arm and gives 20 C9, ━ gives CD CD, and
  // ┓ gives CD BB.
  EXPECT_EQ(hex(converted(box, FORM_ENGLISH, WEIGHT_KEEP)), "20 C9 CD CD CD BB");
  EXPECT_EQ(hex(converted(box, FORM_ENGLISH, WEIGHT_THIN)), "20 DA C4 C4 C4 BF");
  EXPECT_EQ(converted(box, FORM_ROW9, WEIGHT_THIN), gb("┌─┐"));
  EXPECT_EQ(converted(gb("┌─┐"), FORM_ROW9, WEIGHT_THICK), box);
  EXPECT_EQ(hex(converted(gb("│"), FORM_ROW6, WEIGHT_KEEP)), "A6 A6");
  // Row-6 units are read whatever the character system shows there.
  EXPECT_EQ(converted("\xA6\xB3\xA6\xA5", FORM_ROW9, WEIGHT_KEEP), "\xA9\xB3\xA9\xA5");
  // Form and weight change in one call: the row-6 second 0xB3 is the thick corner ┏, made thin to
  // ┌ and then written as a blank and 0xDA.
  EXPECT_EQ(converted("\xA6\xB3", FORM_ENGLISH, WEIGHT_THIN), "\x20\xDA");
}

TEST(ConvertTableLineCharsTest, LeavesEverythingElse) {
  const std::string others[] = {
      "\xA9\xA8",          // ┄ a dashed line
      "\xA9\xAF\xA9\xA1",  // a dashed line, another row-9 symbol
      "plain text",        // ASCII
      "\xB0\xA1\x92\x8A",  // a character and a code
      "\xB0\xA9\xA4",      // 0xA9 is a second byte here; 0xA4 a lone lead
      "\xA6\xA1",          // row 6 outside the table range
  };
  // All nine combinations of form and weight must leave these lines alone. In B0 A9 A4 a plain
  // byte search would find A9 A4, but walking by units takes B0 A9 together and leaves A4 alone.
  for (const std::string& line : others) {
    for (char form : {FORM_ROW9, FORM_ROW6, FORM_ENGLISH}) {
      for (char weight : {WEIGHT_KEEP, WEIGHT_THIN, WEIGHT_THICK}) {
        EXPECT_EQ(converted(line, form, weight), line) << hex(line);
      }
    }
  }
  EXPECT_EQ(hex(converted("\xA9\xA4\xA9", FORM_ROW6, WEIGHT_KEEP)), "A6 A4 A9")
      << "a lone lead byte at the end stays";
}

TEST(ConvertTableLineCharsTest, RoundTripsForAllSixtyEight) {
  std::string line;
  for (uint8_t t : all_table_seconds()) {
    line += static_cast<char>(TABLE_LINE_LEAD);
    line += static_cast<char>(t);
    line += 'x';
  }
  const std::string row6 = converted(line, FORM_ROW6, WEIGHT_KEEP);
  EXPECT_EQ(row6.size(), line.size());
  // Without this check a conversion that did nothing would pass the round trip below.
  EXPECT_NE(row6, line);
  EXPECT_EQ(converted(row6, FORM_ROW9, WEIGHT_KEEP), line);
  const std::string english = converted(line, FORM_ENGLISH, WEIGHT_KEEP);
  EXPECT_EQ(english.size(), line.size());
  const std::string thin = converted(line, FORM_ROW9, WEIGHT_THIN);
  EXPECT_EQ(converted(thin, FORM_ROW9, WEIGHT_THIN), thin);
  const std::string thick = converted(line, FORM_ROW9, WEIGHT_THICK);
  EXPECT_EQ(converted(thick, FORM_ROW9, WEIGHT_THICK), thick);
  EXPECT_EQ(converted(thin, FORM_ROW9, WEIGHT_THICK), thick);
}

TEST(TableLineTransposeTest, Examples) {
  const std::pair<const char*, const char*> examples[] = {
      {"─", "│"}, {"━", "┃"}, {"┌", "┌"}, {"┍", "┎"}, {"┐", "└"}, {"┑", "┖"},
      {"├", "┬"}, {"┝", "┰"}, {"┤", "┴"}, {"┽", "╀"}, {"╃", "╃"}, {"╇", "╉"},
  };
  // Transposing swaps right with down and left with up, weights included. ┍ is 0x42, thick right
  // and thin down; swapped it is 0x81, ┎. Shapes that are symmetric about that diagonal, such as ┌
  // and ╃, map to themselves.
  for (const auto& [from, to] : examples) {
    const uint8_t t = static_cast<uint8_t>(gb(from)[1]);
    EXPECT_EQ(table_line_transpose(t), static_cast<uint8_t>(gb(to)[1])) << from;
  }
}

TEST(TableLineTransposeTest, MirrorsTheArmsAndUndoesItself) {
  for (uint8_t t : all_table_seconds()) {
    const uint8_t u = table_line_transpose(t);
    // An assertion, because the arm comparisons below mean nothing if the result is no table
    // character.
    ASSERT_TRUE(is_table_line_second(u)) << std::hex << int{t};
    EXPECT_EQ(table_line_arm(u, ARM_UP), table_line_arm(t, ARM_LEFT));
    EXPECT_EQ(table_line_arm(u, ARM_LEFT), table_line_arm(t, ARM_UP));
    EXPECT_EQ(table_line_arm(u, ARM_DOWN), table_line_arm(t, ARM_RIGHT));
    EXPECT_EQ(table_line_arm(u, ARM_RIGHT), table_line_arm(t, ARM_DOWN));
    EXPECT_EQ(table_line_transpose(u), t) << std::hex << int{t};
  }
  EXPECT_EQ(table_line_transpose(0x41), 0x41);
  // The raw table is checked as well as the function that reads it: each of its 64 entries plus
  // 0x82, cut to a byte, has to be a table second.
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(is_table_line_second(static_cast<uint8_t>(TABLE_TRANSPOSE[i] + 0x82))) << i;
  }
}

TEST(WidenedColumnFillTest, FollowsTheRightArm) {
  // Three characters take exactly six bytes and leave no room for a terminator, so the results are
  // compared by length. The buffer is reused on purpose: the blanks in the loop must overwrite the
  // thick line left in it.
  char out[6];
  widened_column_fill(out, 0xB0, 3);  // ┌: thin right arm
  EXPECT_EQ(std::string(out, 6), gb("───"));
  widened_column_fill(out, 0xB1, 3);  // ┍: thick right arm
  EXPECT_EQ(std::string(out, 6), gb("━━━"));
  for (int before : {0xB4, 0xA6, 0x41, 0x00}) {  // ┐, │, 'A', nothing
    widened_column_fill(out, static_cast<uint8_t>(before), 3);
    EXPECT_EQ(std::string(out, 6), "      ") << before;
  }
}

TEST(FindTableCharTest, WalksUnits) {
  const std::string line = "a" + gb("│") + "b" + gb("│");
  // Results are one-based byte positions of the lead byte, and 0 means not found. Here the bytes
  // are a, A9 A6, b, A9 A6, so the bars stand at 2 and 5.
  EXPECT_EQ(find_table_char(line.c_str(), 0xA6, 0xA7), 2);
  EXPECT_EQ(find_last_table_char(line.c_str(), 0xA6, 0xA7), 5);
  EXPECT_EQ(find_table_char(line.c_str(), 0xB0, 0xEF), 0);
  EXPECT_EQ(find_table_char("\xB0\xA9\xA6", 0xA6, 0xA7), 0) << "0xA9 as a second byte";
  EXPECT_EQ(find_table_char("\xA6\xA6"
                            "x",
                            0xA6, 0xA7),
            0)
      << "row 6 is not searched";
  EXPECT_EQ(find_last_table_char("", 0, 255), 0);
}

// One cell of a row, in bytes: start is one-based and counted from the beginning of the row, and
// width excludes the lines on both sides.
struct Cell {
  int start;
  int width;
  bool operator==(const Cell&) const = default;
};

// Walks a row the way the callers do: to the cell start, over its width,
// then the next call from there.
std::vector<Cell> cells(const std::string& row, bool strict) {
  std::vector<Cell> out;
  const char* at = row.c_str();
  int offset = 0;
  // A scanner that stops advancing would loop for ever. After 100 calls the walk gives up and
  // reports a failure.
  for (int guard = 0; guard < 100; ++guard) {
    // Preset to a value that is no width, so that the check below proves next_cell sets it to 0
    // when it finds no cell.
    int width = -1;
    const int start = next_cell(at, width, strict);
    if (start == 0) {
      EXPECT_EQ(width, 0);
      return out;
    }
    out.push_back({offset + start, width});
    // This lands on the closing line, which may open the next cell. In │ab│cd│ the first call
    // gives start 3 and width 2, so offset becomes 4; the second call again gives 3, stored as 4 +
    // 3 = 7.
    offset += start - 1 + width;
    at = row.c_str() + offset;
  }
  ADD_FAILURE() << "no end of row";
  return out;
}

TEST(NextCellTest, StrictAndLoose) {
  EXPECT_EQ(cells(gb("├ab│"), CELL_STRICT), std::vector<Cell>{}) << "├ cannot open a cell";
  EXPECT_EQ(cells(gb("│ab├──"), CELL_STRICT), (std::vector<Cell>{{3, 2}}));
  EXPECT_EQ(cells(gb("│ab│cd│"), CELL_STRICT), (std::vector<Cell>{{3, 2}, {7, 2}}));
  EXPECT_EQ(cells(gb("│ab│cd│"), CELL_LOOSE), (std::vector<Cell>{{3, 2}, {7, 2}}));
  EXPECT_EQ(cells(gb("├ab┼cd┤"), CELL_LOOSE), (std::vector<Cell>{{3, 2}, {7, 2}}));
  EXPECT_EQ(cells(gb("├ab┼cd┤"), CELL_STRICT), std::vector<Cell>{});
  EXPECT_EQ(cells(gb("xx┃姓名┃ab│"), CELL_STRICT), (std::vector<Cell>{{5, 4}, {11, 2}}));
  // With ┤ passed over, the cell runs to the last │ and holds ab, the two bytes of ┤ and cd, which
  // makes width 6.
  EXPECT_EQ(cells(gb("│ab┤cd│"), CELL_STRICT), (std::vector<Cell>{{3, 6}}))
      << "┤ does not close a cell in strict mode";
  EXPECT_EQ(cells(gb("│ab┤cd│"), CELL_LOOSE), (std::vector<Cell>{{3, 2}, {7, 2}}));
  EXPECT_EQ(cells("no table", CELL_LOOSE), std::vector<Cell>{});
}

TEST(ClassifyTableLineTest, Kinds) {
  struct Case {
    std::string line;
    TableLineKind kind;
    int columns;
  };
  // Close neighbours show where the kinds part. Cells of two bytes make a cell row but a cell of
  // three makes LINE_OTHER; blanks around a top line do not matter; and a top line closed by ┘ is
  // LINE_OTHER with its column count back at 1.
  const Case cases[] = {
      {"plain text", LINE_NONE, 1},
      {gb("│"), LINE_OTHER, 1},
      {gb("┌──┬──┐"), LINE_TOP, 2},
      {gb("└──┴──┘"), LINE_BOTTOM, 2},
      {gb("├──┼──┤"), LINE_RULE, 2},
      {gb("│  │  │"), LINE_EMPTY_ROW, 2},
      {gb("│ab│cd│"), LINE_CELL_ROW, 2},
      {gb("│ab┤"), LINE_PARTIAL_RULE_TEXT, 1},
      {gb("│abc│"), LINE_OTHER, 1},
      {gb("┌┐"), LINE_OTHER, 1},
      {gb("├──┼──│"), LINE_PARTIAL_RULE, 2},
      {gb("│  ├──┤"), LINE_PARTIAL_RULE, 2},
      {gb("├  ┤"), LINE_PARTIAL_RULE, 1},
      {gb("├ab┤"), LINE_PARTIAL_RULE_TEXT, 1},
      {gb("│──│"), LINE_PARTIAL_RULE, 1},
      {gb("│ab──│"), LINE_PARTIAL_RULE_TEXT, 1},
      {gb("│名称│"), LINE_CELL_ROW, 1},
      {std::string(gb("│")) + "\x92\x8A  " + gb("│"), LINE_CELL_ROW, 1},
      {gb("│┄┄│"), LINE_CELL_ROW, 1},
      {gb("┌──┬──┘"), LINE_OTHER, 1},
      {gb("  ┌────┐  "), LINE_TOP, 1},
      {gb("┄──┐"), LINE_OTHER, 1},
  };
  for (const Case& c : cases) {
    // Preset to an impossible count, so a kind that forgets to set columns fails, LINE_NONE
    // included.
    int columns = -1;
    EXPECT_EQ(classify_table_line(c.line.c_str(), columns), c.kind) << pc::utf8(c.line);
    EXPECT_EQ(columns, c.columns) << pc::utf8(c.line);
  }
}

}  // namespace
}  // namespace qivo
