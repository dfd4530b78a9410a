// The reader the other tests trust: it must refuse what a printer would not
// take, or it would let faults through.
#include <gtest/gtest.h>

#include "pclprint/tests/pcl_reader.h"

namespace pcl_test {
namespace {

// One input and whether the reader must take it without any error.
struct ReaderCase {
  const char* name;
  std::string bytes;
  bool ok;
};

TEST(PclReader, AcceptsWhatQivopclSendsAndRefusesTheRest) {
  // Literals are split after \x1b where an E follows, since E is a hex digit and would join the
  // escape. The raster row holds 01 1B 02, so it passes just when its three bytes are taken by
  // count.
  const ReaderCase cases[] = {
      {"reset and text",
       "\x1b"
       "E\x1b*p10x20YAB",
       true},
      {"combined parameters", "\x1b(s1p10v0s0b37058T", true},
      {"symbol set", "\x1b(18C\x1b(Z", true},
      {"negative values", "\x1b(s-20A\x1b(s-0s0b-1T", true},
      {"PJL",
       "\x1b%-12345X@PJL SET PAGEPROTECT = AUTO\r\n@PJL ENTER LANGUAGE = PCL\r\n\x1b"
       "E",
       true},
      {"HP-GL/2", "\x1b%1BSP1;PW.2;PD;PR-10,-20;PU;\x1b%0A", true},
      {"raster", std::string("\x1b*r1A\x1b*b0m3W\x01\x1b\x02\x1b*r1A\x1b*b0m0W\x1b*rB", 31), true},
      {"unknown command", "\x1b&k2G", false},
      {"cut short", "\x1b*p10", false},
      {"HP-GL/2 not closed", "\x1b%1BPD;", false},
      {"unknown HP-GL/2", "\x1b%1BXX1;\x1b%0A", false},
      {"raster not closed", "\x1b*r1A\x1b*b0m1WA", false},
      {"row outside raster", "\x1b*b0m1WA", false},
      {"end without start (ignored)", "\x1b*rB", true},
      {"row longer than data", "\x1b*r1A\x1b*b0m9WA", false},
      {"bad universal exit", "\x1b%-1X@PJL\r\n", false},
  };
  for (const ReaderCase& c : cases) {
    const PclParse p = parse_pcl(c.bytes);
    // The first error is looked up just when there is one, so a wrongly refused input shows its
    // reason.
    EXPECT_EQ(p.errors.empty(), c.ok) << c.name << (p.errors.empty() ? "" : ": " + p.errors[0]);
  }
}

TEST(PclReader, FollowsPositionsFacesAndPages) {
  // The face is chosen before the size, and the second move changes X alone, so each value must
  // hold until it is replaced.
  const std::string bytes =
      "\x1b"
      "E\x1b(18C\x1b(s0s0b37357T\x1b(s1p10V\x1b*p100x200Y\xb0\xa1\x1b*p140XA"
      "\x1b*c50a2B\x1b*c0P\x1b&l0H\x1b*p5x6YZ\x1b"
      "E";
  const PclDocument d = interpret_pcl(bytes);
  ASSERT_TRUE(d.errors.empty());
  // The eject closes the first page and the final reset the second, which holds Z; the opening
  // reset adds none. The assertion also guards the indexing below.
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.ejects, 1);
  ASSERT_EQ(d.pages[0].glyphs.size(), 2u);
  EXPECT_EQ(d.pages[0].glyphs[0].x, 100);
  EXPECT_EQ(d.pages[0].glyphs[0].y, 200);
  EXPECT_EQ(d.pages[0].glyphs[0].face, "0s0b37357T");
  EXPECT_EQ(d.pages[0].glyphs[0].symbols, "18C");
  EXPECT_EQ(d.pages[0].glyphs[0].height, 10);
  EXPECT_EQ(d.pages[0].glyphs[1].x, 140);
  // Width 50 and height 2 arrive in one combined sequence; the separate *c0P draws the rectangle.
  ASSERT_EQ(d.pages[0].rects.size(), 1u);
  EXPECT_EQ(d.pages[0].rects[0].width, 50);
  EXPECT_EQ(d.pages[1].glyphs[0].bytes, "Z");
}

}  // namespace
}  // namespace pcl_test
