// Writes PCXMONO.PAD, the dot patterns of PCXMONO: for each of the 16
// colours of the standard PC palette a title line and four rows of four
// dots ('.' white, '#' black). The colours are ranked by their brightness
// (luma 0.299 R + 0.587 G + 0.114 B); the brightest gets no dots, the
// darkest all 16, the others 16 grey shades between, the dots of each shade
// those of the lighter shades and some more (an ordered 4 x 4 dither).
//
//   pcxmono_pad_builder OUTPUT
#include <array>
#include <fstream>
#include <iostream>
#include <string>

namespace {

struct Colour {
  const char* name;
  int r, g, b;
};

// The colours of the 16-colour EGA/VGA palette, by index.
constexpr Colour PALETTE[16] = {
    {"black", 0x00, 0x00, 0x00},       {"blue", 0x00, 0x00, 0xAA},
    {"green", 0x00, 0xAA, 0x00},       {"cyan", 0x00, 0xAA, 0xAA},
    {"red", 0xAA, 0x00, 0x00},         {"magenta", 0xAA, 0x00, 0xAA},
    {"brown", 0xAA, 0x55, 0x00},       {"light grey", 0xAA, 0xAA, 0xAA},
    {"dark grey", 0x55, 0x55, 0x55},   {"light blue", 0x55, 0x55, 0xFF},
    {"light green", 0x55, 0xFF, 0x55}, {"light cyan", 0x55, 0xFF, 0xFF},
    {"light red", 0xFF, 0x55, 0x55},   {"light magenta", 0xFF, 0x55, 0xFF},
    {"yellow", 0xFF, 0xFF, 0x55},      {"white", 0xFF, 0xFF, 0xFF},
};

// The order in which the dots of a 4 x 4 block turn black.
constexpr int DITHER[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

int luma(const Colour& c) {
  return 299 * c.r + 587 * c.g + 114 * c.b;
}

// 0 for the brightest colour, 15 for the darkest; ties by index.
int darkness_rank(int index) {
  int rank = 0;
  for (int other = 0; other < 16; ++other) {
    const int a = luma(PALETTE[other]);
    const int b = luma(PALETTE[index]);
    if (a > b || (a == b && other < index)) ++rank;
  }
  return rank;
}

// Rank 0..15 to 0..16 black dots, rounded: 16 shades from white to black.
int dots_of_rank(int rank) {
  return (32 * rank + 15) / 30;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pcxmono_pad_builder OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (int colour = 0; colour < 16; ++colour) {
    const int dots = dots_of_rank(darkness_rank(colour));
    out << "colour " << colour << ", " << PALETTE[colour].name << ": " << dots << " dots\r\n";
    for (const auto& row : DITHER) {
      std::string line;
      for (const int order : row) line.push_back(order < dots ? '#' : '.');
      out << line << "\r\n";
    }
  }
  out.close();
  if (!out) {
    std::cerr << "pcxmono_pad_builder: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
