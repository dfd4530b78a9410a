#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pc/bios/bios.h"
#include "pc/bios/font8x16.h"
#include "pc/bios/graphics_text.h"
#include "pc/bios/vga.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

constexpr pc::FarPtr WINDOW{0xA000, 0};

// Graphics controller and sequencer registers as programs set them.
void gc(pc::Machine& m, uint8_t index, uint8_t value) {
  m.out16(0x3CE, pc::Regs::word(value, index));
}
void map_mask(pc::Machine& m, uint8_t planes) {
  m.out16(0x3C4, pc::Regs::word(planes, 2));
}

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { tm.bios().set_video_mode(0x12); }
  pc::Machine& m() { return tm.machine(); }
  // Fills byte column 0 of the first rows with a colour through set/reset.
  void fill(pc::FarPtr at, uint8_t colour) {
    gc(m(), 1, 0x0F);
    gc(m(), 0, colour);
    gc(m(), 8, 0xFF);
    m().memory().poke8(at, 0);
  }
  TestMachine tm;
};

TEST_F(VgaTest, SetResetWritesTheColourWhereTheBitMaskAllows) {
  gc(m(), 1, 0x0F);  // set/reset on all planes
  gc(m(), 0, 0x0C);  // light red
  gc(m(), 8, 0x18);  // two pixels in the middle
  m().memory().poke8(WINDOW, 0x00);
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "...CC...");
  // Without enable set/reset the written byte is the data on the mapped planes.
  gc(m(), 1, 0x00);
  gc(m(), 8, 0xFF);
  map_mask(m(), 0x02);
  m().memory().poke8(WINDOW + 1, 0xF0);
  EXPECT_EQ(tm.pixels(8, 0, 8, 1), "2222....");
}

TEST_F(VgaTest, LatchesKeepWhatTheBitMaskLeavesOut) {
  fill(WINDOW, 0x01);
  fill(WINDOW + 80, 0x02);
  // Read-modify-write: the read loads the latches of this byte.
  gc(m(), 0, 0x04);
  gc(m(), 8, 0x0F);
  (void)m().memory().peek8(WINDOW);
  m().memory().poke8(WINDOW, 0xFF);
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "11114444");
  // Without the read the latches still hold the other byte: its pixels come.
  (void)m().memory().peek8(WINDOW + 80);
  m().memory().poke8(WINDOW, 0xFF);
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "22224444");
}

TEST_F(VgaTest, DataRotateFunctionsCombineWithTheLatches) {
  struct Case {
    uint8_t function;
    const char* pixels;
  };
  // Latches hold colour 5 everywhere; set/reset writes colour 6.
  for (const Case& c : {Case{0x00, "66666666"}, Case{0x08, "44444444"}, Case{0x10, "77777777"},
                        Case{0x18, "33333333"}}) {
    gc(m(), 3, 0);
    fill(WINDOW, 0x05);
    gc(m(), 0, 0x06);
    gc(m(), 3, c.function);
    (void)m().memory().peek8(WINDOW);
    m().memory().poke8(WINDOW, 0xFF);
    EXPECT_EQ(tm.pixels(0, 0, 8, 1), c.pixels) << int(c.function);
  }
}

TEST_F(VgaTest, WriteModesOneAndTwo) {
  fill(WINDOW, 0x09);
  // Write mode 1 copies the latches: one byte column to another.
  gc(m(), 5, 0x01);
  (void)m().memory().peek8(WINDOW);
  m().memory().poke8(WINDOW + 5, 0x00);
  EXPECT_EQ(tm.pixels(40, 0, 8, 1), "99999999");
  // Write mode 2: the data is a colour, the bit mask picks the pixels.
  gc(m(), 5, 0x02);
  gc(m(), 8, 0x81);
  (void)m().memory().peek8(WINDOW);
  m().memory().poke8(WINDOW, 0x0E);
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "E999999E");
}

TEST_F(VgaTest, ReadMapAndColourCompare) {
  fill(WINDOW, 0x0A);  // planes 1 and 3
  gc(m(), 8, 0x0F);
  gc(m(), 0, 0x03);
  m().memory().poke8(WINDOW, 0);  // left half 10, right half 3 (latches 0)
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "....3333");
  fill(WINDOW, 0x0A);
  gc(m(), 8, 0x0F);
  gc(m(), 0, 0x03);
  (void)m().memory().peek8(WINDOW);
  m().memory().poke8(WINDOW, 0);
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "AAAA3333");
  gc(m(), 4, 1);  // plane 1: set in both colours
  EXPECT_EQ(m().memory().peek8(WINDOW), 0xFF);
  gc(m(), 4, 3);  // plane 3: only colour 10
  EXPECT_EQ(m().memory().peek8(WINDOW), 0xF0);
  gc(m(), 5, 0x08);  // read mode 1
  gc(m(), 2, 0x03);
  gc(m(), 7, 0x0F);
  EXPECT_EQ(m().memory().peek8(WINDOW), 0x0F);
  gc(m(), 7, 0x01);  // only plane 0 cared for: 10 has it clear, 3 set
  EXPECT_EQ(m().memory().peek8(WINDOW), 0x0F);
}

TEST_F(VgaTest, CrtcStartAddressMovesThePicture) {
  fill(pc::FarPtr{0xA000, 80 * 10}, 0x0F);
  EXPECT_EQ(tm.pixel(0, 10), 0x0F);
  m().out(0x3D4, 0x0C);
  m().out(0x3D5, 0x03);
  m().out(0x3D4, 0x0D);
  m().out(0x3D5, 0x20);  // 0x0320 = 800 bytes: ten lines
  EXPECT_EQ(tm.pixel(0, 0), 0x0F);
  EXPECT_EQ(tm.pixel(0, 10), 0x00);
  m().out(0x3D4, 0x0C);
  EXPECT_EQ(m().in(0x3D5), 0x03);
}

TEST_F(VgaTest, TheWindowIsPlainMemoryInTextMode) {
  tm.bios().set_video_mode(0x03);
  m().memory().poke8(WINDOW, 0x5A);
  EXPECT_EQ(m().memory().peek8(WINDOW), 0x5A);
  EXPECT_EQ(tm.bios().video().vga().plane_byte(0, 0), 0);
}

// A font file in HZK16 layout holding one glyph at B0A1 (a frame with a
// diagonal), the rest empty.
std::string write_hzk16_fixture(TestMachine& tm) {
  std::string font(pc::hzk16_offset(0xB0, 0xA1) + 32, '\0');
  size_t at = pc::hzk16_offset(0xB0, 0xA1);
  for (int row = 0; row < 16; ++row) {
    const unsigned diagonal = 0x8000u >> row;
    const uint16_t bits =
        static_cast<uint16_t>(row == 0 || row == 15 ? 0xFFFFu : 0x8001u | diagonal);
    font[at + 2 * row] = static_cast<char>(bits >> 8);
    font[at + 2 * row + 1] = static_cast<char>(bits & 0xFF);
  }
  tm.write_file("HZK16", font);
  return tm.host_dir('C') + "/HZK16";
}

std::string glyph_as_pixels(const uint8_t* rows, int bytes_per_row, char ink) {
  std::string text;
  for (int r = 0; r < 16; ++r) {
    if (r > 0) text += '\n';
    for (int x = 0; x < 8 * bytes_per_row; ++x)
      text.push_back((rows[r * bytes_per_row + x / 8] & (0x80 >> (x % 8))) ? ink : '.');
  }
  return text;
}

TEST(VgaText, ChineseTextIsDrawnFromTheSixteenDotFont) {
  TestMachine tm;
  tm.set_variable("QIVO_HZK16", write_hzk16_fixture(tm));
  std::string font_bytes = tm.read_file("HZK16");
  tm.run([](pc::Process& p) {
    pc::Bios& bios = p.machine().bios();
    bios.set_video_mode(0x12);
    bios.set_cursor(0, 0);
    bios.write_cell(0xB0, 0x0F);
    bios.set_cursor(1, 0);
    bios.write_cell(0xA1, 0x0F);
    return 0;
  });
  const uint8_t* glyph =
      reinterpret_cast<const uint8_t*>(font_bytes.data()) + pc::hzk16_offset(0xB0, 0xA1);
  EXPECT_EQ(tm.pixels(0, 0, 16, 16), glyph_as_pixels(glyph, 2, 'F'));
  // The cells are kept, so the text reads back.
  EXPECT_EQ(tm.cell(0, 0).character, 0xB0);
  EXPECT_EQ(tm.cell(1, 0).attribute, 0x0F);
}

TEST(VgaText, WithoutAChineseFontTheBytesShowAsTwoGlyphs) {
  TestMachine tm;
  pc::Bios& bios = tm.bios();
  bios.set_video_mode(0x12);
  bios.set_cursor(0, 1);
  bios.write_text("\xB0\xA1");
  std::string left = glyph_as_pixels(pc::font8x16_glyph(0xB0).data(), 1, '7');
  std::string right = glyph_as_pixels(pc::font8x16_glyph(0xA1).data(), 1, '7');
  EXPECT_EQ(tm.pixels(0, 16, 8, 16), left);
  EXPECT_EQ(tm.pixels(8, 16, 8, 16), right);
}

// The font is read when a Chinese character is first drawn, so that a
// machine that never draws one never reads it: a missing font is said at
// start, a font that cannot be read when it is first needed, once; the
// characters then show as two single-byte glyphs.
TEST(VgaText, TheChineseFontIsReadWhenFirstNeeded) {
  struct Case {
    const char* name;
    bool missing;
    bool unreadable;
    bool draws;
    bool warned;
    bool font_glyph;
  };
  const std::vector<Case> cases = {
      {"a missing font, nothing drawn", true, false, false, true, false},
      {"an unreadable font, nothing drawn", false, true, false, false, false},
      {"an unreadable font, a character drawn", false, true, true, true, false},
      {"a good font, a character drawn", false, false, true, false, true},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    const std::string font = write_hzk16_fixture(tm);
    const std::string font_bytes = tm.read_file("HZK16");
    tm.set_variable("QIVO_HZK16", c.missing ? font + ".NONE" : font);
    if (c.unreadable) tm.host_faults().read_errors_from(0, font);
    tm.run([&](pc::Process& p) {
      if (!c.draws) return 0;
      pc::Bios& bios = p.machine().bios();
      bios.set_video_mode(0x12);
      for (int pass = 0; pass < 2; ++pass) {
        bios.set_cursor(0, pass);
        bios.write_text("\xB0\xA1");
      }
      return 0;
    });
    const size_t warnings = [&] {
      size_t n = 0;
      for (size_t at = 0; (at = tm.err().find("16 x 16 font", at)) != std::string::npos; ++at) ++n;
      return n;
    }();
    EXPECT_EQ(warnings, c.warned ? 1u : 0u) << c.name << ": " << tm.err();
    if (!c.draws) continue;
    const uint8_t* glyph =
        reinterpret_cast<const uint8_t*>(font_bytes.data()) + pc::hzk16_offset(0xB0, 0xA1);
    const std::string drawn = c.font_glyph
                                  ? glyph_as_pixels(glyph, 2, '7')
                                  : glyph_as_pixels(pc::font8x16_glyph(0xB0).data(), 1, '7');
    EXPECT_EQ(tm.pixels(0, 16, c.font_glyph ? 16 : 8, 16), drawn) << c.name;
  }
}

TEST(VgaText, BackgroundColoursAndRedrawOnlyOfChangedCells) {
  TestMachine tm;
  pc::Bios& bios = tm.bios();
  bios.set_video_mode(0x12);
  bios.set_cursor(2, 0);
  bios.write_cell(' ', 0x30, 2);
  EXPECT_EQ(tm.pixels(16, 0, 16, 1), "3333333333333333");
  // A pixel a program drew next to the text stays when other cells change.
  tm.machine().bios().video().vga().put_pixel(100, 3, 0x0E);
  bios.set_cursor(2, 0);
  bios.write_cell('A', 0x30);
  EXPECT_EQ(tm.pixel(100, 3), 0x0E);
}

TEST(VgaText, TheScreenCaptureFindsTheUnderlineOnRowThirteen) {
  TestMachine tm;
  pc::Bios& bios = tm.bios();
  bios.set_video_mode(0x12);
  bios.set_cursor(0, 0);
  bios.write_cell(0x5F, 0x0F);
  int found = 20;
  for (int r = 8; r < 20; ++r) {
    if (tm.machine().memory().peek8(pc::FarPtr{0xA000, static_cast<uint16_t>(80 * r)}) != 0) {
      found = r;
      break;
    }
  }
  EXPECT_EQ(found, 13);
}

// The PNG dump read back by netpbm.
TEST(VgaText, GraphicsScreenDumpIsAPng) {
  if (std::system("command -v pngtopnm > /dev/null 2>&1") != 0) GTEST_SKIP() << "no pngtopnm";
  Options o;
  o.screen_dumps = true;
  o.keys = "x";
  TestMachine tm(o);
  tm.run([](pc::Process& p) {
    pc::Bios& bios = p.machine().bios();
    bios.set_video_mode(0x12);
    bios.set_cursor(1, 0);
    bios.write_cell(0xDB, 0x0E);  // a yellow block at pixels 8..15
    bios.read_key();
    return 0;
  });
  std::vector<std::string> dumps = tm.screen_dumps();
  ASSERT_GE(dumps.size(), 1u);
  ASSERT_EQ(dumps[0].substr(dumps[0].size() - 4), ".png");
  std::string command = "pngtopnm " + dumps[0];
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string ppm;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ppm.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0);
  const std::string header = "P6\n640 480\n255\n";
  ASSERT_EQ(ppm.substr(0, header.size()), header);
  auto rgb = [&](int x, int y) {
    size_t at = header.size() + static_cast<size_t>(y * 640 + x) * 3;
    return std::string{ppm[at], ppm[at + 1], ppm[at + 2]};
  };
  EXPECT_EQ(rgb(0, 5), std::string("\0\0\0", 3));
  EXPECT_EQ(rgb(8, 5), "\xFF\xFF\x55");  // yellow of the EGA palette
}

TEST(VgaText, ScrollingMovesThePixelsWithTheCells) {
  TestMachine tm;
  pc::Bios& bios = tm.bios();
  bios.set_video_mode(0x12);
  bios.set_cursor(0, 1);
  bios.write_cell(0xDB, 0x0C);  // a full block
  bios.scroll(true, 1, 0x00, pc::CellRect{0, 0, 29, 79});
  EXPECT_EQ(tm.pixels(0, 0, 8, 1), "CCCCCCCC");
  EXPECT_EQ(tm.pixels(0, 16, 8, 1), "........");
  EXPECT_EQ(tm.cell(0, 0).character, 0xDB);
}

}  // namespace
