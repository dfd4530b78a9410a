#include "pc/display/terminal.h"

#include <gtest/gtest.h>

#include "pc/machine/charset.h"

namespace {

using pc::AmbiguousWidth;

TEST(TerminalText, DoubleBytesTakeExactlyTwoColumns) {
  struct Case {
    const char* gb2312;
    AmbiguousWidth ambiguous;
    const char* shown;
  } cases[] = {
      {"\xD6\xD0", AmbiguousWidth::narrow, "中"},  // wide already
      {"\xA9\xB0", AmbiguousWidth::narrow, "┌─"},  // right arm completes it
      {"\xA9\xB4", AmbiguousWidth::narrow, "┐ "},  // no right arm: a blank
      {"\xA9\xA5", AmbiguousWidth::narrow, "━━"},  // heavy horizontal
      {"\xA9\xA6", AmbiguousWidth::narrow, "│ "},
      {"\xA9\xB0", AmbiguousWidth::wide, "┌"},  // the terminal draws it wide
      {"\xA2\xD9", AmbiguousWidth::narrow, "① "},
      {"\xA3\xC1", AmbiguousWidth::narrow, "Ａ"},  // full-width Latin
  };
  for (const auto& c : cases) {
    auto lead = static_cast<uint8_t>(c.gb2312[0]);
    auto trail = static_cast<uint8_t>(c.gb2312[1]);
    EXPECT_EQ(pc::text_of_double_byte(lead, trail, c.ambiguous), c.shown) << c.shown;
  }
}

pc::TextFrame blank_frame() {
  pc::TextFrame f;
  f.cells.fill(0x0720);
  return f;
}

void put(pc::TextFrame& f, int x, int y, std::string_view bytes, uint8_t attr) {
  for (size_t i = 0; i < bytes.size(); ++i)
    f.cells[y * 80 + x + i] = static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(bytes[i]));
}

TEST(TerminalRenderer, RedrawsOnlyChangedUnitsWithTheirColours) {
  pc::TerminalRenderer r;
  pc::TextFrame f = blank_frame();
  std::string first = r.render(f);
  EXPECT_NE(first.find("\x1B[2J"), std::string::npos);
  put(f, 10, 2, pc::gb("中文"), 0x1E);  // yellow on blue
  std::string second = r.render(f);
  EXPECT_EQ(second.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(second.find("\x1B[3;11H"), std::string::npos);
  EXPECT_NE(second.find("\x1B[0;93;44m"), std::string::npos);
  EXPECT_NE(second.find("中文"), std::string::npos);
  std::string third = r.render(f);  // nothing changed: only the cursor
  EXPECT_EQ(third.find("中"), std::string::npos);
}

TEST(TerminalRenderer, HalfACharacterChangingRedrawsTheWholePair) {
  pc::TerminalRenderer r;
  pc::TextFrame f = blank_frame();
  put(f, 0, 0, pc::gb("中"), 0x07);
  r.render(f);
  put(f, 1, 0, "\xC4", 0x07);  // trail byte changes: 中 becomes another character
  std::string out = r.render(f);
  EXPECT_NE(out.find(pc::utf8("\xD6\xC4")), std::string::npos);
}

TEST(KeyDecoder, TerminalSequencesBecomeBiosKeyWords) {
  struct Case {
    const char* bytes;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"\x1B[A", {0x4800}},
      {"\x1BOB", {0x5000}},
      {"\x1B[1;5C", {0x7400}},
      {"\x1B[5~", {0x4900}},
      {"\x1B[5;5~", {0x8400}},
      {"\x1B[6;5~", {0x7600}},
      {"\x1B[1;5H", {0x7700}},
      {"\x1B[2;5~", {0x9200}},
      {"\x1BOP", {0x3B00}},
      {"\x1B[21~", {0x4400}},
      {"\x1B[20~", {0x4300}},
      {"\r", {0x1C0D}},
      {"\t", {0x0F09}},
      {"\x7F", {0x0E08}},
      {"\x08", {0x2308}},
      {"\x11\x17", {0x1011, 0x1117}},
      {"\x03", {0x2E03}},
      {"aZ1 ", {0x1E61, 0x2C5A, 0x0231, 0x3920}},
      {"中", {0x00D6, 0x00D0}},
      {"\x1B[23;2~", {0x8700}},
      {"\x1B[24;5~", {0x8A00}},
      {"\x1B[1;2A", {0x4800}},
      {"\x1BOM", {0xE00D}},
      {"\x1B[15;3~", {0x6C00}},
      {"\x1B"
       "x",
       {0x2D00}},
  };
  for (const auto& c : cases) {
    pc::KeyDecoder d;
    std::vector<uint16_t> keys;
    d.feed(c.bytes, keys);
    EXPECT_EQ(keys, c.keys) << c.bytes;
    EXPECT_FALSE(d.pending()) << c.bytes;
  }
}

TEST(KeyDecoder, ALoneEscapeWaitsForTheFlushAndSequencesMaySplit) {
  pc::KeyDecoder d;
  std::vector<uint16_t> keys;
  d.feed("\x1B", keys);
  EXPECT_TRUE(keys.empty());
  d.flush(keys);
  EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
  keys.clear();
  d.feed("\x1B[", keys);
  d.feed("1;5", keys);
  EXPECT_TRUE(keys.empty());
  d.feed("A", keys);
  EXPECT_EQ(keys, std::vector<uint16_t>{0x8D00});
  keys.clear();
  d.feed("\xE4\xB8", keys);  // half of 中
  EXPECT_TRUE(keys.empty());
  d.feed("\xAD", keys);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x00D6, 0x00D0}));
}

}  // namespace

#include "pc/bios/bios.h"
#include "pc/bios/vga.h"
#include "pc/bios/video.h"
#include "pc/display/terminal_display.h"
#include "tests/harness/harness.h"

namespace {

// Decodes the picture of a sixel image back into colour numbers, enough to
// check what encode_sixel wrote.
std::vector<int> decode_sixel(const std::string& s, int width, int height) {
  std::vector<int> image(static_cast<size_t>(width * height), -1);
  size_t i = s.find('q');
  int colour = 0, x = 0, band = 0;
  while (++i < s.size() && s[i] != '\x1B') {
    char c = s[i];
    if (c == '"') {
      while (i + 1 < s.size() &&
             (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == ';'))
        ++i;
    } else if (c == '#') {
      size_t end = i + 1;
      while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
      colour = std::stoi(s.substr(i + 1, end - i - 1));
      i = end - 1;
      if (end < s.size() && s[end] == ';') {  // a palette entry: skip it
        while (i + 1 < s.size() &&
               (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == ';'))
          ++i;
      }
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0;
      ++band;
    } else {
      int repeat = 1;
      if (c == '!') {
        size_t end = i + 1;
        while (std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        repeat = std::stoi(s.substr(i + 1, end - i - 1));
        i = end;
        c = s[i];
      }
      int bits = c - 0x3F;
      for (int r = 0; r < repeat; ++r, ++x) {
        for (int k = 0; k < 6; ++k) {
          int y = band * 6 + k;
          if ((bits >> k) & 1 && y < height && x < width)
            image[static_cast<size_t>(y * width + x)] = colour;
        }
      }
    }
  }
  return image;
}

TEST(Sixel, ThePictureComesBackPixelForPixel) {
  qivo_test::TestMachine tm;
  tm.bios().set_video_mode(0x12);
  pc::Vga& vga = tm.bios().video().vga();
  vga.put_pixel(0, 0, 14);
  vga.put_pixel(639, 479, 9);
  for (int x = 100; x < 200; ++x) vga.put_pixel(x, 7, 4);
  std::string sixel = pc::encode_sixel(vga);
  ASSERT_EQ(sixel.rfind("\x1BPq", 0), 0u);
  ASSERT_EQ(sixel.substr(sixel.size() - 2), "\x1B\\");
  std::vector<int> image = decode_sixel(sixel, 640, 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(image[static_cast<size_t>(y * 640 + x)], vga.pixel(x, y)) << x << "," << y;
    }
  }
}

// The notice of a terminal too small for the screen keeps inside the room
// there is: no line wider than the columns, no more lines than the rows.
TEST(TerminalNotice, TooSmallATerminalGetsTheNoticeInItsRoom) {
  const struct {
    int columns, rows;
    size_t lines;  // lines the notice takes there
  } cases[] = {{79, 25, 2}, {60, 20, 3}, {20, 24, 9}, {20, 3, 3}, {5, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    const std::string out = pc::too_small_notice(c.columns, c.rows);
    ASSERT_EQ(out.rfind("\x1B[0m\x1B[2J", 0), 0u) << "the cut picture is cleared first";
    std::vector<std::string> lines;
    for (size_t at = out.find(";1H"); at != std::string::npos; at = out.find(";1H", at)) {
      at += 3;
      lines.push_back(out.substr(at, out.find('\x1B', at) - at));
    }
    EXPECT_EQ(lines.size(), c.lines);
    for (const auto& line : lines) EXPECT_LE(line.size(), static_cast<size_t>(c.columns)) << line;
    if (c.rows > 2) {
      EXPECT_NE(out.find(std::to_string(c.columns) + " x " + std::to_string(c.rows)),
                std::string::npos);
    }
    // The way out that always works, wherever the notice is whole.
    if (c.rows >= 9) {
      EXPECT_NE(out.find("Ctrl+\\"), std::string::npos);
    }
  }
}

}  // namespace
