// Placement: bringing a glyph upright, turning, mirroring and scaling it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/detail/placement.h"

namespace {

using font::DestBitmap;
using font::SourceBitmap;

// A glyph drawn as text rows of '#' and '.', stride `stride`.
struct Glyph {
  std::vector<uint8_t> bytes;
  SourceBitmap bitmap;
};

Glyph glyph_of(const std::vector<std::string>& rows, int stride, int extra_rows = 0) {
  Glyph g;
  int height = static_cast<int>(rows.size());
  g.bytes.assign(static_cast<size_t>(stride * (height + extra_rows + 64)), 0);
  for (int y = 0; y < height; ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') g.bytes[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  g.bitmap = SourceBitmap{g.bytes, stride, static_cast<int>(rows[0].size()), height};
  return g;
}

std::vector<std::string> rows_of(const SourceBitmap& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height; ++y) {
    std::string row;
    for (int x = 0; x < s.width; ++x)
      row += (s.bits[y * s.stride + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

struct Canvas {
  std::vector<uint8_t> bytes;
  DestBitmap dest;
  Canvas(int width, int height) : bytes(static_cast<size_t>((width + 7) / 8 * height)) {
    dest = DestBitmap{bytes, (width + 7) / 8, width, height};
  }
  std::vector<std::string> rows(int width) const {
    std::vector<std::string> out;
    for (int y = 0; y < dest.rows; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x)
        row += (bytes[y * dest.stride + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
      out.push_back(row);
    }
    return out;
  }
};

TEST(RoundDiv, RoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {{0, 32, 16, 0}, {1, 32, 16, 2},  {1, 3, 2, 2},   {-1, 3, 2, -2},
                        {5, 1, 2, 3},   {-5, 1, 2, -3},  {7, 10, 4, 18}, {1, 1, 0, 0},
                        {3, 1, -2, -2}, {16, 20, 16, 20}};
  for (const Case& c : cases)
    EXPECT_EQ(font::round_div(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

const std::vector<std::string> CORNER = {"...#", "....", "....", "....",
                                         "....", "....", "....", "...."};

TEST(PrepareSource, TurnsAndMirrors) {
  // An 'L'-ish mark: a pixel at the top right and one below the top left.
  const std::vector<std::string> glyph = {"#..#", "#...", "....", "...."};
  struct Case {
    int rotation, mirror;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, 0, {"#..#", "#...", "....", "...."}},
      {90, 0, {"#...", "....", "....", "##.."}},   // a quarter turn counter-clockwise
      {270, 0, {"..##", "....", "....", "...#"}},  // clockwise
      {180, 0, {"....", "....", "...#", "#..#"}},
      {0, 1, {"#..#", "...#", "....", "...."}},  // left-right
      {0, 2, {"....", "....", "#...", "#..#"}},  // top-bottom
      {180, 1, {"....", "....", "#...", "#..#"}},
  };
  for (const Case& c : cases) {
    Glyph g = glyph_of(glyph, 2);
    font::prepare_source(g.bitmap, 0, c.rotation, c.mirror);
    // Only the 4 x 4 corner holds the glyph.
    g.bitmap.width = g.bitmap.height = 4;
    EXPECT_EQ(rows_of(g.bitmap), c.expected) << c.rotation << " " << c.mirror;
  }
}

TEST(PrepareSource, TopRightPixelTurnedLeftIsTopLeft) {
  std::vector<std::string> rows(16, std::string(16, '.'));
  rows[0][15] = '#';
  Glyph g = glyph_of(rows, 2);
  font::prepare_source(g.bitmap, 0, 90, 0);
  std::vector<std::string> expected(16, std::string(16, '.'));
  expected[0][0] = '#';
  EXPECT_EQ(rows_of(g.bitmap), expected);
}

TEST(PrepareSource, ColumnsAreTransposedUnlessATurnAsksForIt) {
  // Stored by columns: buffer row k is pixel column k, so the buffer's row
  // 0 bit 1 is the pixel at column 0, row 1.
  std::vector<std::string> columns(24, std::string(24, '.'));
  columns[0][1] = '#';
  Glyph upright = glyph_of(columns, 3);
  font::prepare_source(upright.bitmap, 1, 0, 0);
  EXPECT_EQ(rows_of(upright.bitmap)[1][0], '#');
  EXPECT_EQ(rows_of(upright.bitmap)[0][1], '.');

  // Rotation 90 of a glyph by columns: no transposition at all, only the
  // row order reversed.
  Glyph turned = glyph_of(columns, 3);
  font::prepare_source(turned.bitmap, 1, 90, 0);
  std::vector<std::string> expected(24, std::string(24, '.'));
  expected[23][1] = '#';
  EXPECT_EQ(rows_of(turned.bitmap), expected);
}

TEST(PrepareSource, DroppedRowsOfAColumnGlyph) {
  // 36 columns of 40 pixels; pixel rows 0-3 are not shown.
  std::vector<std::string> columns(36, std::string(40, '.'));
  columns[2][3] = '#';    // dropped
  columns[5][4] = '#';    // first shown row
  columns[35][39] = '#';  // bottom right
  Glyph g = glyph_of(columns, 5, 4);
  SourceBitmap& s = g.bitmap;
  font::prepare_source(s, 5, 0, 0);
  ASSERT_EQ(s.width, 36);
  ASSERT_EQ(s.height, 36);
  std::vector<std::string> expected(36, std::string(36, '.'));
  expected[0][5] = '#';
  expected[35][35] = '#';
  EXPECT_EQ(rows_of(s), expected);
}

TEST(DrawScaled, SameSizeIsAnOrCopy) {
  std::vector<std::string> rows(16, std::string(16, '.'));
  rows[3] = "##..#..........#";
  rows[15] = "###############.";
  Glyph g = glyph_of(rows, 2);
  Canvas c(16, 16);
  c.bytes[0] = 0x01;  // what was there stays
  font::draw_scaled(g.bitmap, c.dest, 16, 16, true);
  std::vector<std::string> expected = rows;
  expected[0][7] = '#';
  EXPECT_EQ(c.rows(16), expected);
}

TEST(DrawScaled, EnlargingOnePixelOfSixteenToThirtyTwo) {
  Glyph g = glyph_of({"#..............."}, 2);
  Canvas c(32, 2);
  font::draw_scaled(g.bitmap, c.dest, 32, 2, false);
  EXPECT_EQ(c.rows(32), (std::vector<std::string>{"##..............................",
                                                  "##.............................."}));
}

TEST(DrawScaled, ShrinkingOrsTheSourcePixelsTogether) {
  Glyph g = glyph_of({".#..#...", "........", "..#.....", "......##"}, 1);
  Canvas c(4, 2);
  font::draw_scaled(g.bitmap, c.dest, 4, 2, false);
  // Row r starts at round_div(r, 2, 4): rows 1 and 2 share row 1, and row 3
  // would begin at row 2, past the bottom.
  EXPECT_EQ(c.rows(4), (std::vector<std::string>{"#.#.", ".#.."}));
}

TEST(DrawScaled, SmoothingNeedsFiveQuartersBothWays) {
  struct Case {
    int W, H;
    bool applies;
  };
  const Case cases[] = {{20, 20, true}, {19, 19, false}, {20, 19, false},
                        {64, 64, true}, {16, 16, false}, {64, 20, true}};
  for (const Case& c : cases)
    EXPECT_EQ(font::smoothing_applies(true, 16, 16, c.W, c.H), c.applies) << c.W << "x" << c.H;
  EXPECT_FALSE(font::smoothing_applies(false, 16, 16, 64, 64));
}

TEST(DrawScaled, SmoothingFollowsASlantedEdge) {
  // A diagonal stroke two pixels wide: smoothing fills the steps between
  // the rows with a slanted edge instead of copying each row down.
  std::vector<std::string> rows;
  for (int y = 0; y < 8; ++y) {
    std::string r(8, '.');
    r[y] = r[std::min(y + 1, 7)] = '#';
    rows.push_back(r);
  }
  Glyph g = glyph_of(rows, 1);
  Canvas plain(32, 32), smooth(32, 32);
  font::draw_scaled(g.bitmap, plain.dest, 32, 32, false);
  g = glyph_of(rows, 1);
  font::draw_scaled(g.bitmap, smooth.dest, 32, 32, true);
  std::vector<std::string> p = plain.rows(32), s = smooth.rows(32);
  EXPECT_NE(p, s);
  // Without smoothing rows 5-7 repeat row 4; with it the stroke moves right.
  EXPECT_EQ(p[5], p[4]);
  EXPECT_LT(s[4].find('#'), s[7].find('#'));
}

TEST(DrawScaled, RunListKeepsFortyNineRuns) {
  std::string row;
  for (int i = 0; i < 60; ++i) row += "#.";
  Glyph g = glyph_of({row}, 15);
  font::RunList runs = font::runs_of_row(g.bitmap, 0);
  EXPECT_EQ(runs.start[0], 1);
  EXPECT_EQ(runs.end[0], 1);
  EXPECT_EQ(runs.start[48], 97);
  EXPECT_EQ(runs.start[49], 0);
}

}  // namespace
