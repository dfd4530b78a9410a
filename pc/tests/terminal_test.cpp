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
    // With narrow the text is filled up to two columns, by a continuing line or a blank; with wide
    // the terminal's own drawing already takes both.
    EXPECT_EQ(pc::text_of_double_byte(lead, trail, c.ambiguous), c.shown) << c.shown;
  }
}

pc::TextFrame blank_frame() {
  pc::TextFrame f;
  // A cell has its attribute in the high byte and its character in the low one: a space in grey on
  // black.
  f.cells.fill(0x0720);
  return f;
}

void put(pc::TextFrame& f, int x, int y, std::string_view bytes, uint8_t attr) {
  // Bytes are placed one per cell without clipping, so text that passes column 79 goes on in the
  // next row.
  for (size_t i = 0; i < bytes.size(); ++i)
    f.cells[y * 80 + x + i] = static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(bytes[i]));
}

TEST(TerminalRenderer, RedrawsOnlyChangedUnitsWithTheirColours) {
  pc::TerminalRenderer r;
  pc::TextFrame f = blank_frame();
  std::string first = r.render(f);
  // With no earlier frame to compare with, the first rendering clears the terminal.
  EXPECT_NE(first.find("\x1B[2J"), std::string::npos);
  put(f, 10, 2, pc::gb("中文"), 0x1E);  // yellow on blue
  std::string second = r.render(f);
  EXPECT_EQ(second.find("\x1B[2J"), std::string::npos);
  // Terminal positions count from 1 with the row first, so column 10, row 2 becomes 3;11.
  EXPECT_NE(second.find("\x1B[3;11H"), std::string::npos);
  // Attribute 0x1E is colour 14 on colour 1. The PC's blue is 1 but the terminal's is 4, hence 44,
  // and bright yellow is 93.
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
  // Only the second cell differs, but a lone trail byte means nothing to the terminal, so both
  // bytes must go out as one character.
  EXPECT_NE(out.find(pc::utf8("\xD6\xC4")), std::string::npos);
}

// The number after the semicolon is the modifier: 2 is Shift, 3 Alt and 5 Ctrl. So \"[5;5~\" is
// Ctrl+PgUp, 0x8400, while Shift with an arrow gives the plain arrow's word. A Chinese character
// becomes two words, one for each GB2312 byte, with scan code 0.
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
    // A complete sequence must leave nothing waiting, or the next key would be joined to it.
    EXPECT_FALSE(d.pending()) << c.bytes;
  }
}

TEST(KeyDecoder, ALoneEscapeWaitsForTheFlushAndSequencesMaySplit) {
  pc::KeyDecoder d;
  std::vector<uint16_t> keys;
  // A single escape byte may be the Esc key or the start of a sequence, so it is held until
  // flush() says that nothing follows.
  d.feed("\x1B", keys);
  EXPECT_TRUE(keys.empty());
  d.flush(keys);
  EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
  keys.clear();
  d.feed("\x1B[", keys);
  d.feed("1;5", keys);
  EXPECT_TRUE(keys.empty());
  d.feed("A", keys);
  // The three pieces together make \"[1;5A\", which is Ctrl+Up.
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
  // Pixels start as -1, which is no colour, so a place the encoder left out fails the comparison.
  std::vector<int> image(static_cast<size_t>(width * height), -1);
  // The q ends the sixel introducer; the data run from there to the escape that begins the
  // terminator.
  size_t i = s.find('q');
  int colour = 0, x = 0, band = 0;
  while (++i < s.size() && s[i] != '\x1B') {
    char c = s[i];
    // A quote introduces the raster attributes, numbers that paint nothing.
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
      // A dollar sign returns to the left edge of the same band, so that another colour can be
      // laid over it; a minus moves on to the next band of six rows.
      x = 0;
    } else if (c == '-') {
      x = 0;
      ++band;
    } else {
      int repeat = 1;
      // \"!100~\" stands for the character ~ one hundred times. Afterwards i rests on the repeated
      // character, and the loop goes on behind it.
      if (c == '!') {
        size_t end = i + 1;
        while (std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        repeat = std::stoi(s.substr(i + 1, end - i - 1));
        i = end;
        c = s[i];
      }
      // A data character is 0x3F plus six bits, the lowest for the top row: ? paints nothing and ~
      // (0x7E) gives 63, a full column.
      int bits = c - 0x3F;
      for (int r = 0; r < repeat; ++r, ++x) {
        for (int k = 0; k < 6; ++k) {
          int y = band * 6 + k;
          // A clear bit leaves the pixel as it is, so colours painted earlier in the band survive.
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
  // Two opposite corners catch a shifted or cut picture; the run in row 7 lies in the second band,
  // where it is bit 1.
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

// The answers to the terminal queries are taken out of what the terminal
// sent; whatever the user typed meanwhile stays, in its order.
TEST(TerminalAnswers, AnswersAreTakenOutAndTheBestWayIsChosen) {
  const struct {
    const char* sent;
    const char* typed;
    pc::TerminalGraphics chosen;
  } cases[] = {
      {"\x1B[?63;1;2;4;6;9;15;22c", "", pc::TerminalGraphics::sixel},  // xterm -ti vt340
      {"\x1B[?1;2c", "", pc::TerminalGraphics::blocks},                // tmux
      {"\x1B_Gi=31;OK\x1B\\\x1B[?62;c", "", pc::TerminalGraphics::kitty},
      {"\x1B_Gi=31;ENOTSUPPORTED\x1B\\\x1B[?62;4c", "", pc::TerminalGraphics::sixel},
      {"\x1BP>|iTerm2 3.5.0\x1B\\\x1B[?62;4c", "", pc::TerminalGraphics::iterm},
      {"\x1BP>|WezTerm 20240203\x1B\\\x1B[?65;4;6c", "", pc::TerminalGraphics::iterm},
      {"a\x1B[A\x1B[4;325;484t\x1B[?64;22cb", "a\x1B[Ab", pc::TerminalGraphics::blocks},
      {"\x1B[?62;14c", "", pc::TerminalGraphics::blocks},  // 14 is no sixel
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    std::string input = c.sent;
    pc::TerminalAnswers answers;
    pc::take_terminal_answers(input, answers);
    EXPECT_EQ(input, c.typed);
    EXPECT_TRUE(answers.primary_attributes);
    EXPECT_EQ(pc::choose_graphics(answers, pc::TerminalCharset::utf8, AmbiguousWidth::narrow),
              c.chosen);
  }
  pc::TerminalAnswers none;
  std::string partial = "\x1B[?63;4";  // the rest still on its way
  pc::take_terminal_answers(partial, none);
  EXPECT_FALSE(none.primary_attributes);
  std::string sized = "\x1B[4;325;484t";
  pc::take_terminal_answers(sized, none);
  EXPECT_EQ(none.width_px, 484);
  EXPECT_EQ(none.height_px, 325);
  EXPECT_EQ(pc::choose_graphics(none, pc::TerminalCharset::utf8, AmbiguousWidth::wide),
            pc::TerminalGraphics::braille);  // blocks are two columns there
  EXPECT_EQ(pc::choose_graphics(none, pc::TerminalCharset::gb2312, AmbiguousWidth::narrow),
            pc::TerminalGraphics::text);
}

// A sixel picture is fitted above the terminal's last row with its aspect:
// scaled by chafa where the screen is too large, pixel for pixel where it
// fits whole.
TEST(Sixel, ThePictureFitsTheTerminalAboveItsLastRow) {
  qivo_test::TestMachine tm;
  tm.bios().set_video_mode(0x12);
  pc::Vga& vga = tm.bios().video().vga();
  for (int x = 0; x < 640; ++x) vga.put_pixel(x, 0, 14);  // the top row
  const struct {
    pc::PictureArea area;
    int width, height;  // of the image
  } cases[] = {
      {{80, 25, 480, 325}, 414, 312},    // xterm's 6 x 13 cells
      {{100, 40, 1000, 800}, 640, 480},  // room for it all
      {{80, 25, 0, 0}, 640, 480},        // unknown pixels: cells of 10 x 20
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.width_px) + " x " + std::to_string(c.area.height_px));
    const std::string out = pc::encode_picture(vga, pc::TerminalGraphics::sixel, c.area);
    ASSERT_EQ(out.rfind("\x1B[H\x1BP", 0), 0u) << "drawn from the top left";
    const size_t raster = out.find("\"1;1;");
    ASSERT_NE(raster, std::string::npos);
    int width = 0, height = 0;
    std::sscanf(out.c_str() + raster, "\"1;1;%d;%d", &width, &height);
    EXPECT_NEAR(width, c.width, 6);
    EXPECT_NEAR(height, c.height, 13);
    if (c.area.height_px > 0) {
      EXPECT_LE(height, (c.area.rows - 1) * (c.area.height_px / c.area.rows));
    }
  }
}

// The graphics screen as symbols: text cells as text, pictures as blocks in
// the screen's colours, one cell for 8 x 16 pixels.
TEST(SymbolFrame, TextStaysTextAndPicturesBecomeBlocks) {
  qivo_test::TestMachine tm;
  tm.bios().set_video_mode(0x12);
  pc::Video& video = tm.bios().video();
  pc::Vga& vga = video.vga();
  for (int y = 32; y < 40; ++y)  // the upper half of cell (1, 2) white
    for (int x = 8; x < 16; ++x) vga.put_pixel(x, y, 15);
  for (int y = 48; y < 64; ++y)  // cell (2, 3) wholly red
    for (int x = 16; x < 24; ++x) vga.put_pixel(x, y, 4);
  tm.bios().set_cursor(10, 0);
  tm.bios().write_cell('A', 0x1E);
  pc::TextFrame frame;
  pc::fill_symbol_frame(video, pc::TerminalGraphics::blocks, 30, frame);
  EXPECT_EQ(frame.rows, 30);
  EXPECT_EQ(frame.symbols[2 * 80 + 1], U'\u2580');  // ▀
  EXPECT_EQ(frame.cells[2 * 80 + 1] >> 8, 0x0F) << "white ink on black paper";
  EXPECT_EQ(frame.symbols[3 * 80 + 2], 0u);
  EXPECT_EQ(frame.cells[3 * 80 + 2], 0x4420) << "a blank on red";
  EXPECT_EQ(frame.symbols[10], 0u);
  EXPECT_EQ(frame.cells[10], 0x1E41) << "the text as written";
  pc::TerminalRenderer renderer;
  EXPECT_NE(renderer.render(frame).find("\u2580"), std::string::npos);
}

// A terminal of fewer than 30 rows shows a screen without text whole,
// scaled into its rows; with text on it, the text's cells from the top.
TEST(SymbolFrame, AScreenWithoutTextIsScaledIntoFewerRows) {
  qivo_test::TestMachine tm;
  tm.bios().set_video_mode(0x12);
  pc::Video& video = tm.bios().video();
  pc::Vga& vga = video.vga();
  for (int y = 460; y < 480; ++y)  // a bar along the bottom of the screen
    for (int x = 0; x < 640; ++x) vga.put_pixel(x, y, 15);
  pc::TextFrame frame;
  pc::fill_symbol_frame(video, pc::TerminalGraphics::blocks, 25, frame);
  EXPECT_EQ(frame.rows, 25);
  const auto shows_bar = [&](int row) {
    const uint16_t cell = frame.cells[static_cast<size_t>(row * 80 + 40)];
    return (cell >> 8 & 0x0F) == 15 || (cell >> 12) == 15;
  };
  EXPECT_TRUE(shows_bar(24)) << "the bottom of the screen is in the last row";
  tm.bios().set_cursor(0, 0);
  tm.bios().write_cell('A', 0x07);
  pc::fill_symbol_frame(video, pc::TerminalGraphics::blocks, 25, frame);
  EXPECT_FALSE(shows_bar(24)) << "with text, rows keep their cells: the bar is below";
  EXPECT_EQ(frame.cells[0], 0x0741);
}

// The status row goes below the screen where the terminal has a row more,
// else over the right end of the screen's last row.
TEST(StatusRow, BelowTheScreenOrAtTheEndOfItsLastRow) {
  pc::TextFrame frame = blank_frame();
  put(frame, 60, 24, pc::gb("中文中文中文"), 0x07);
  pc::TextFrame below = frame;
  pc::add_status_row(below, "QIVO: 1 message", 30);
  EXPECT_EQ(below.rows, 26);
  EXPECT_EQ(below.cells[25 * 80] & 0xFF, 'Q');
  EXPECT_EQ(below.cells[25 * 80] >> 8, 0x70);
  EXPECT_EQ(below.cells[24 * 80 + 60], frame.cells[24 * 80 + 60]);
  pc::TextFrame over = frame;
  pc::add_status_row(over, "QIVO: 1 message", 25);
  EXPECT_EQ(over.rows, 25);
  EXPECT_EQ(over.cells[24 * 80 + 65] & 0xFF, 'Q');
  EXPECT_EQ(over.cells[24 * 80 + 79] & 0xFF, 'e');
  EXPECT_EQ(over.cells[24 * 80 + 64] & 0xFF, ' ') << "half a character cut by it is blank";
  EXPECT_EQ(over.cells[24 * 80 + 63], frame.cells[24 * 80 + 63]);
}

TEST(KeyDecoder, AGb2312TerminalTypesItsBytes) {
  pc::KeyDecoder decoder(pc::TerminalCharset::gb2312);
  std::vector<uint16_t> keys;
  decoder.feed("\xD6\xD0\x1B[D", keys);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0xD6, 0xD0, 0x4B00}));
}

}  // namespace
