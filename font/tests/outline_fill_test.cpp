// Filling contour lists: the primitives, each method on a square, a frame
// with a hole and two crossing strokes, bands and the pending-crossing stack.
#include "font/outline/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using font::BitPlane;
using font::FillPlan;

using Contour = std::vector<std::pair<int, int>>;

// A contour list from contours of points; a contour of four points marked
// `rect` is written with the rectangle count.
std::vector<uint16_t> contour_list(std::initializer_list<Contour> contours) {
  std::vector<uint16_t> words;
  for (const Contour& c : contours) {
    words.push_back(static_cast<uint16_t>(c.size()));
    for (auto [x, y] : c) {
      words.push_back(static_cast<uint16_t>(x));
      words.push_back(static_cast<uint16_t>(y));
    }
  }
  words.push_back(0);
  return words;
}

struct Planes {
  Planes(int stride, int rows)
      : out(static_cast<size_t>(stride * rows)), work(static_cast<size_t>(stride * rows)) {
    output = BitPlane{out.data(), stride, rows};
    scratch = BitPlane{work.data(), stride, rows};
  }
  std::vector<uint8_t> out, work;
  BitPlane output, scratch;
  font::CrossingStack stack;
};

// The first `width` pixels of each row, '#' for ink.
std::string picture(const BitPlane& p, int width) {
  std::string s;
  for (int y = 0; y < p.rows; ++y) {
    for (int x = 0; x < width; ++x) s += p.pixel(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

std::string filled(const std::vector<uint16_t>& list, int method, int rows = 10, int width = 10,
                   bool reverse = false) {
  Planes planes(2, rows);
  FillPlan plan{method, reverse, 0};
  EXPECT_EQ(font::fill_contours(list, plan, planes.output, planes.scratch, planes.stack),
            font::FILL_DONE);
  return picture(planes.output, width);
}

// Outer contours run down their left side, as the libraries store them.
const std::vector<uint16_t> SQUARE = contour_list({{{0, 0}, {0, 9}, {9, 9}, {9, 0}}});

TEST(FillSquare, SingleScanLeavesTheRightColumnAndTheOutlineAddsIt) {
  std::string nine_columns(10 * 11, '.');
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) nine_columns[y * 11 + x] = x < 9 ? '#' : '.';
  for (int y = 0; y < 10; ++y) nine_columns[y * 11 + 10] = '\n';
  EXPECT_EQ(filled(SQUARE, font::FILL_SINGLE_SCAN), nine_columns);
  std::string full;
  for (int y = 0; y < 10; ++y) full += "##########\n";
  EXPECT_EQ(filled(SQUARE, font::FILL_SINGLE_SCAN_OUTLINE), full);
  EXPECT_EQ(filled(SQUARE, font::FILL_DOUBLE_SCAN), full);
  EXPECT_EQ(filled(SQUARE, font::FILL_CLOSED_FLOW), full);
  EXPECT_EQ(filled(SQUARE, font::FILL_CLOSED_FLOW_OUTLINE), full);
}

TEST(FillSquare, ClosedFlowTakesAContourRunningTheOtherWayAsAHole) {
  // Run down its right side, the square alone is a hole: only the rows its
  // horizontal edges set stay.
  std::vector<uint16_t> reversed = contour_list({{{0, 0}, {9, 0}, {9, 9}, {0, 9}}});
  EXPECT_EQ(filled(reversed, font::FILL_CLOSED_FLOW),
            "##########\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "..........\n"
            "##########\n");
}

const std::vector<uint16_t> FRAME = contour_list({
    {{0, 0}, {0, 9}, {9, 9}, {9, 0}},
    {{3, 3}, {6, 3}, {6, 6}, {3, 6}},
});

const std::vector<uint16_t> CROSS = contour_list({
    {{0, 4}, {0, 6}, {9, 6}, {9, 4}},
    {{4, 0}, {4, 9}, {6, 9}, {6, 0}},
});

struct ShapeCase {
  const char* name;
  const std::vector<uint16_t>* shape;
  int method;
  const char* rows;  // ten rows of ten pixels, blank-separated
};

// The parity scan leaves the right column and the overlap of two strokes
// empty (the outline adds a one-pixel line through the overlap); the double
// scan and the closed flow fill the overlap. The hole stays open in all.
const ShapeCase SHAPES[] = {
    {"frame single scan", &FRAME, 0,
     "#########. #########. #########. #########. ###...###. ###...###. #########. #########. "
     "#########. #########."},
    {"frame with outline", &FRAME, 1,
     "########## ########## ########## ########## ####..#### ####..#### ########## ########## "
     "########## ##########"},
    {"frame double scan", &FRAME, 2,
     "########## ########## ########## ########## ####..#### ####..#### ########## ########## "
     "########## ##########"},
    {"frame closed flow", &FRAME, 3,
     "########## ########## ########## ########## ####..#### ####..#### ########## ########## "
     "########## ##########"},
    {"frame closed flow outline", &FRAME, 4,
     "########## ########## ########## ########## ####..#### ####..#### ########## ########## "
     "########## ##########"},
    {"cross single scan", &CROSS, 0,
     "....##.... ....##.... ....##.... ....##.... #########. ####..###. #########. ....##.... "
     "....##.... ....##...."},
    {"cross with outline", &CROSS, 1,
     "....###... ....###... ....###... ....###... ########## #####.#### ########## ....###... "
     "....###... ....###..."},
    {"cross double scan", &CROSS, 2,
     "....###... ....###... ....###... ....###... ########## ########## ########## ....###... "
     "....###... ....###..."},
    {"cross closed flow", &CROSS, 3,
     "....###... ....###... ....###... ....###... ########## ########## ########## ....###... "
     "....###... ....###..."},
    {"cross closed flow outline", &CROSS, 4,
     "....###... ....###... ....###... ....###... ########## ########## ########## ....###... "
     "....###... ....###..."},
};

TEST(FillShapes, EachMethodOnAHoleAndOnCrossingStrokes) {
  for (const ShapeCase& c : SHAPES) {
    SCOPED_TRACE(c.name);
    std::string expected = c.rows;
    std::replace(expected.begin(), expected.end(), ' ', '\n');
    EXPECT_EQ(filled(*c.shape, c.method), expected + "\n");
  }
}

}  // namespace
