// The glyph effects of the client on small bitmaps, and the request
// routine's pure rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontclient/font_client.h"
#include "fontclient/glyph_effects.h"

namespace {

using fontclient::GlyphBuffer;

// A picture as rows of '#' and '.', in a buffer of `row_bytes` a row with
// `rows` rows.
struct Picture {
  // The buffer starts clear, and `rows` may exceed the lines given, leaving blank rows below the
  // glyph. Nothing checks the fit: a line may have at most 8 * bytes_a_row characters, and there
  // may be at most `rows` lines.
  Picture(const std::vector<std::string>& lines, int bytes_a_row = 4, int rows = 16)
      : bytes(static_cast<std::size_t>(bytes_a_row * rows)), row_bytes(bytes_a_row) {
    // The leftmost pixel is the top bit of its byte: x = 9 goes into byte 1 with the mask 0x80 >>
    // 1 = 0x40.
    for (std::size_t y = 0; y < lines.size(); ++y)
      for (std::size_t x = 0; x < lines[y].size(); ++x)
        if (lines[y][x] == '#')
          bytes[y * static_cast<std::size_t>(row_bytes) + x / 8] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
  }
  // The tests read the result from `bytes` after the call, so an effect has to write through to
  // this storage.
  GlyphBuffer buffer() { return {bytes, row_bytes}; }
  // The area read need not match the one drawn, so a test can also look beyond the glyph. Every
  // row ends in a newline, as in joined(), or the two would not compare equal.
  std::string text(int width, int height) const {
    std::string out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        out +=
            (bytes[static_cast<std::size_t>(y * row_bytes + x / 8)] >> (7 - x % 8)) & 1 ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  std::vector<uint8_t> bytes;
  int row_bytes;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(GlyphEffects, PlainHollowLeavesTheOutlineOfASquare) {
  std::vector<std::string> square(10, "##########");
  Picture p(square);
  fontclient::hollow_with_shadow(p.buffer(), 10, 10, 0, 0);
  EXPECT_EQ(p.text(10, 10),
            joined({"##########", "#........#", "#........#", "#........#", "#........#",
                    "#........#", "#........#", "#........#", "#........#", "##########"}));
}

TEST(GlyphEffects, APixelOnTheCanvasBorderIsNeverCleared) {
  // The glyph fills the n bytes: the pixels at both ends stay.
  std::vector<std::string> full(4, std::string(16, '#'));
  Picture p(full, 2, 8);
  fontclient::hollow_with_shadow(p.buffer(), 16, 4, 0, 0);
  EXPECT_EQ(p.text(16, 4), joined({"################", "#..............#", "#..............#",
                                   "################"}));
}

TEST(GlyphEffects, ShadowFallsDownAndRight) {
  // A shadow of 2 copies the pixel to (1,1) and (2,2). Reading 6 by 4 pixels of a 3 by 3 glyph
  // shows that nothing lands further out.
  Picture p({"#.....", "......", "......", "......"});
  fontclient::hollow_with_shadow(p.buffer(), 3, 3, 2, 0);
  EXPECT_EQ(p.text(6, 4), joined({"#.....", ".#....", "..#...", "......"}));
}

TEST(GlyphEffects, TexturesLeaveTheirPatternInside) {
  // Texture 8 keeps the pixels whose column (from the right) plus row is even.
  std::vector<std::string> block(8, "########");
  // The rightmost column counts as 0. In row 1, x = 1 is column 6 and 6 + 1 is odd, so it goes; x
  // = 2 gives 5 + 1 = 6 and stays. The border stays whatever the sum.
  Picture p(block, 1, 10);
  fontclient::hollow_with_shadow(p.buffer(), 8, 8, 0, 8);
  EXPECT_EQ(p.text(8, 8), joined({"########", "#.#.#.##", "##.#.#.#", "#.#.#.##", "##.#.#.#",
                                  "#.#.#.##", "##.#.#.#", "########"}));
}

TEST(GlyphEffects, FillPatternEightAlternatesFromTheTop) {
  std::vector<std::string> block(4, std::string(16, '#'));
  Picture p(block, 2, 6);
  fontclient::fill_pattern(p.buffer(), 16, 4, 8);
  // With two bytes a row, bytes 0, 2, 4 and 6 are the left halves of rows 0 to 3.
  EXPECT_EQ(p.bytes[0], 0xAA);
  EXPECT_EQ(p.bytes[2], 0x55);
  EXPECT_EQ(p.bytes[4], 0xAA);
  EXPECT_EQ(p.bytes[6], 0x55);
}

TEST(GlyphEffects, FillPatternsByRow) {
  struct Case {
    int pattern, height, row;
    uint8_t expected;
  };
  const Case cases[] = {
      {1, 4, 0, 0x88}, {1, 4, 1, 0x00}, {1, 4, 2, 0x22}, {4, 4, 0, 0xCC},
      {4, 4, 2, 0x33}, {5, 4, 0, 0x33}, {5, 4, 1, 0x99}, {6, 4, 0, 0x99},
      {7, 4, 0, 0xDD}, {3, 4, 1, 0x00}, {3, 4, 0, 0xFF}, {2, 4, 0, 0x55},
  };
  for (const Case& c : cases) {
    // A solid row holds 0xFF, so what remains of it is the pattern's mask for that row. The fill
    // works in place, hence a new block for each case.
    std::vector<std::string> block(static_cast<std::size_t>(c.height), "########");
    Picture p(block, 1, 8);
    fontclient::fill_pattern(p.buffer(), 8, c.height, c.pattern);
    EXPECT_EQ(p.bytes[static_cast<std::size_t>(c.row)], c.expected)
        << "pattern " << c.pattern << " row " << c.row;
  }
}

TEST(GlyphEffects, FirstBoldPassThickensOnlyThinStrokesUpward) {
  // The one-row stroke gains the row above it; the two-row stroke at the lower left must come out
  // unchanged.
  Picture p({"........", "........", "########", "........", "........", "####....", "####....",
             "........"});
  fontclient::bold_pass(p.buffer(), 8, 8, 1);
  EXPECT_EQ(p.text(8, 8), joined({"........", "########", "########", "........", "........",
                                  "####....", "####....", "........"}));
}

TEST(GlyphEffects, LaterBoldPassesGrowRightAndUp) {
  Picture p({"........", "..#.....", "........"});
  fontclient::bold_pass(p.buffer(), 8, 3, 2);
  EXPECT_EQ(p.text(8, 3), joined({"..##....", "..##....", "........"}));
}

TEST(FontClientRules, ServicePathAndAddress) {
  // The service is expected in the directory of the client program; a bare program name gives no
  // directory, so the fixed one is used.
  EXPECT_EQ(fontclient::font_service_path("D:\\TOOLS\\QIVOFD.EXE"), "D:\\TOOLS\\QIVOFONT.EXE");
  EXPECT_EQ(fontclient::font_service_path("QIVOFD.EXE"), "C:\\QIVO\\QIVOFONT.EXE");
  // Segment first, then offset, each as four lower-case hex digits with leading zeros kept.
  EXPECT_EQ(fontclient::far_address_digits(0x1A2B, 0x0120), "1a2b0120");
  EXPECT_EQ(fontclient::far_address_digits(0x0F00, 0x0010), "0f000010");
}

TEST(FontClientRules, SymbolsThatKeepTheirDirection) {
  struct Case {
    uint16_t code;
    bool rotates;
  };
  // Neighbouring codes pin the edges: 0xA3A9 keeps its direction and 0xA3AA turns, 0xA1FD keeps it
  // and 0xA1FE turns.
  const Case cases[] = {{0x0041, false}, {0xA3A8, false}, {0xA3A9, false}, {0xA1AA, false},
                        {0xA1B2, false}, {0xA1FD, false}, {0xA3FE, false}, {0xA1B0, true},
                        {0xA3AA, true},  {0xB0A1, true},  {0xA1FE, true}};
  for (const Case& c : cases)
    EXPECT_EQ(fontclient::may_rotate(c.code), c.rotates) << std::hex << c.code;
}

}  // namespace
