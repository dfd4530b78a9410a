// The request routine against the real service, and the demo's screens as
// PNG dumps read back by libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/console.h"
#include "font/qivofont.h"
#include "fontclient/font_client.h"
#include "fontclient/glyph_effects.h"
#include "fontfind/glyph_demo.h"
#include "fontfind/qivofd.h"
#include "fontproto/font_request.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::gb;
namespace field = fontproto::field;

constexpr uint16_t YONG = 0xD3C0;
constexpr int BUFFER_BYTES = 80 * 643;

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WithService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(built("HZK16").empty()) << "the font libraries are not built";
    tm.add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      fontfind::register_qivofd(r);
    });
    // Dot-matrix libraries only: every glyph comes back as a bitmap.
    std::string config = built("QIVOFONT.CFG");
    config.replace(0, 5, "_HZKS");  // no vector libraries
    std::size_t curve = config.find("Q:\\UCDOS");
    config.replace(curve, 8, "_:\\UCDOS");
    tm.write_file("QIVOFONT.CFG", config, 'Q');
    for (const char* n : {"QIVOFONT.DAT", "HZK16", "HZK48S", "HZK48K", "HZK24S"})
      tm.write_file(n, built(n), 'Q');
  }
  // The glyph buffer after one request of the routine, and its result.
  std::vector<uint8_t> through_routine(uint16_t hollow, uint16_t bold, int16_t& width,
                                       std::vector<uint16_t>* block_after = nullptr,
                                       std::vector<uint16_t>* block_before = nullptr) {
    std::vector<uint8_t> bits(BUFFER_BYTES);
    EXPECT_EQ(tm.run([&](pc::Process& p) {
      fontclient::FontClient c(p, 80, 643);
      EXPECT_EQ(c.start_font_service(fontclient::QIVOFD_PROFILE), 0);
      fontproto::FontRequestBlock b = c.block();
      b.set(field::CHAR_CODE, YONG);
      b.set(field::TYPEFACE, 0);
      b.set(field::HOLLOW, hollow);
      b.set(field::BOLD, bold);
      auto words = [&] {
        std::vector<uint16_t> w;
        for (uint16_t o = 0; o < fontproto::FONT_REQUEST_PROPER_SIZE; o += 2) w.push_back(b.get(o));
        return w;
      };
      if (block_before) *block_before = words();
      int16_t kind = -2;
      width = c.request_glyph(kind);
      EXPECT_EQ(kind, 0);
      if (block_after) *block_after = words();
      p.machine().memory().read(c.bitmap(), bits);
      c.release_font_service();
      return 0;
    }),
              0);
    return bits;
  }
  qivo_test::TestMachine tm;
};

TEST_F(WithService, HollowAsksForRoomForTheShadowAndDrawsIt) {
  int16_t plain_width = 0;
  int16_t hollow_width = 0;
  std::vector<uint16_t> before, after;
  // The plain glyph at the size the routine asks for: 630 x 480 less the shadow.
  std::vector<uint8_t> expected;
  {
    EXPECT_EQ(tm.run([&](pc::Process& p) {
      fontclient::FontClient c(p, 80, 643);
      EXPECT_EQ(c.start_font_service(fontclient::QIVOFD_PROFILE), 0);
      fontproto::FontRequestBlock b = c.block();
      b.set(field::CHAR_CODE, YONG);
      b.set(field::TYPEFACE, 0);
      b.set(field::WIDTH, 626);
      b.set(field::HEIGHT, 476);
      b.set(field::HOLLOW, 0);
      b.set(field::STYLE, 0);
      int16_t kind = 0;
      plain_width = c.request_glyph(kind);
      expected.resize(BUFFER_BYTES);
      p.machine().memory().read(c.bitmap(), expected);
      c.release_font_service();
      return 0;
    }),
              0);
  }
  EXPECT_EQ(plain_width, 626);
  fontclient::hollow_with_shadow({expected, 80}, 626, 476, 4, 4);
  std::vector<uint8_t> hollow = through_routine(1, 0, hollow_width, &after, &before);
  EXPECT_EQ(hollow_width, 630);
  EXPECT_TRUE(hollow == expected);
  EXPECT_EQ(after, before);
}

TEST_F(WithService, BoldWidensTheGlyph) {
  int16_t width = 0;
  std::vector<uint8_t> plain = through_routine(0, 0, width);
  std::vector<uint8_t> bold = through_routine(0, 3, width);
  std::size_t ink_plain = 0, ink_bold = 0;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    ink_plain += static_cast<std::size_t>(__builtin_popcount(plain[k]));
    ink_bold += static_cast<std::size_t>(__builtin_popcount(bold[k]));
    // Bold only adds pixels.
    EXPECT_EQ(plain[k] & ~bold[k], 0) << k;
  }
  EXPECT_GT(ink_bold, ink_plain);
}

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool lit(int x, int y) const {
    std::size_t at = static_cast<std::size_t>(3 * (y * width + x));
    return rgb[at] || rgb[at + 1] || rgb[at + 2];
  }
};

Png read_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Png p;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return {};
  return p;
}

TEST(Demo, EachCharacterOfTheTextIsOneScreen) {
  ASSERT_FALSE(built("HZK16").empty()) << "the font libraries are not built";
  qivo_test::Options o;
  o.screen_dumps = true;
  qivo_test::TestMachine tm(o);
  tm.add_programs([](pc::ProgramRegistry& r) {
    font::register_qivofont(r);
    fontfind::register_qivofd(r);
  });
  for (const char* n : {"QIVOFONT.DAT", "QIVOFONT.CFG", "HZK16", "HZK48S", "HZK48K"})
    tm.write_file(n, built(n), 'Q');
  // Song 永, a table line (skipped), a face change to Kai, 永 again, and A.
  tm.write_file("T.TXT", "\x91\x80" + gb("永┌") + "\x91\x82" + gb("永") + "A\r\n");
  ASSERT_EQ(tm.run_program("Q:\\QIVOFD.EXE", " C:T.TXT 3"), 0) << tm.out();
  std::vector<std::string> pngs;
  for (const std::string& f : tm.screen_dumps())
    if (f.ends_with(".png")) pngs.push_back(f);
  ASSERT_EQ(pngs.size(), 3u);
  Png song = read_png(host_file(pngs[0]));
  Png kai = read_png(host_file(pngs[1]));
  Png a = read_png(host_file(pngs[2]));
  ASSERT_EQ(song.width, 640);
  ASSERT_EQ(song.height, 480);
  int differ = 0, song_ink = 0, a_left = 640;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      song_ink += song.lit(x, y);
      differ += song.lit(x, y) != kai.lit(x, y);
      if (a.lit(x, y)) a_left = std::min(a_left, x);
    }
  EXPECT_GT(song_ink, 10000);
  EXPECT_GT(differ, 1000);
  // A half-width glyph is centred, not drawn from the left edge.
  EXPECT_GT(a_left, 0);
  EXPECT_EQ(tm.bios().video_mode(), 3);
}

// The box of the lit pixels of a screen: left, top, right, bottom.
std::array<int, 4> lit_box(const Png& p) {
  std::array<int, 4> box = {p.width, p.height, -1, -1};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.lit(x, y))
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  return box;
}

int lit_count(const Png& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += p.lit(x, y);
  return n;
}

// The one screen QIVOFD shows for a text of one character, with the built
// files `files` in its program directory.
Png demo_screen(const std::vector<std::string>& files, const std::string& text,
                const std::string& tail) {
  qivo_test::Options o;
  o.screen_dumps = true;
  qivo_test::TestMachine tm(o);
  tm.add_programs([](pc::ProgramRegistry& r) {
    font::register_qivofont(r);
    fontfind::register_qivofd(r);
  });
  for (const std::string& n : files) tm.write_file(n, built(n), 'Q');
  tm.write_file("T.TXT", text);
  EXPECT_EQ(tm.run_program("Q:\\QIVOFD.EXE", tail), 0) << tm.out();
  std::vector<std::string> pngs;
  for (const std::string& f : tm.screen_dumps())
    if (f.ends_with(".png")) pngs.push_back(f);
  EXPECT_EQ(pngs.size(), 1u) << tail;
  return pngs.empty() ? Png{} : read_png(host_file(pngs[0]));
}

// Mode 7 is mode 2 mirrored left to right: a single-byte glyph lies where
// the unmirrored one lies, whole, and is hollowed as it is.
TEST(Demo, AMirroredSingleByteGlyphIsPlacedAndHollowedByItsWidth) {
  const std::vector<std::string> files = {"QIVOFONT.DAT", "QIVOFONT.CFG", "HZK16"};
  std::array<Png, 2> screens = {demo_screen(files, "F\r\n", " C:T.TXT 2"),
                                demo_screen(files, "F\r\n", " C:T.TXT 7")};
  std::array<int, 4> plain = lit_box(screens[0]), mirrored = lit_box(screens[1]);
  ASSERT_GE(plain[2], plain[0]) << "mode 2 drew no glyph";
  for (int side = 0; side < 4; ++side)
    EXPECT_NEAR(mirrored[static_cast<std::size_t>(side)], plain[static_cast<std::size_t>(side)], 8)
        << "side " << side;
  EXPECT_LT(mirrored[2], 639) << "cut at the screen's edge";
  int plain_ink = lit_count(screens[0]), mirrored_ink = lit_count(screens[1]);
  EXPECT_NEAR(mirrored_ink, plain_ink, plain_ink / 10) << "hollowed alike";
}

// Mode 0 shows a curve glyph as the construction of its commands, read
// from the service's raw output: it must lie where the filled glyph of mode
// 3 lies, scaled by the unit the service reported.
TEST(Demo, ModeZeroDrawsTheCurveConstructionOverTheGlyph) {
  ASSERT_FALSE(built("UCDOS/HZKPSSTJ").empty()) << "the font libraries are not built";
  const std::vector<std::string> files = {"QIVOFONT.DAT", "QIVOFONT.CFG", "HZK16", "UCDOS/HZKPSSTJ",
                                          "UCDOS/HZKPST"};
  const std::string text = "\x91\x80" + gb("永") + "\r\n";
  std::array<Png, 2> screens = {demo_screen(files, text, " C:T.TXT 0"),
                                demo_screen(files, text, " C:T.TXT 3")};
  std::array<int, 4> construction = lit_box(screens[0]), filled = lit_box(screens[1]);
  ASSERT_GE(filled[2], filled[0]) << "mode 3 drew no glyph";
  ASSERT_GE(construction[2], construction[0]) << "mode 0 drew no construction";
  // The markers and crosses reach a few pixels past the outline.
  for (int side = 0; side < 4; ++side)
    EXPECT_NEAR(construction[static_cast<std::size_t>(side)],
                filled[static_cast<std::size_t>(side)], 12)
        << "side " << side;
}

TEST(Demo, ABadTextFileShowsTheBuiltInText) {
  ASSERT_FALSE(built("HZK16").empty()) << "the font libraries are not built";
  qivo_test::Options o;
  o.screen_dumps = true;
  qivo_test::TestMachine tm(o);
  tm.add_programs([](pc::ProgramRegistry& r) {
    font::register_qivofont(r);
    fontfind::register_qivofd(r);
  });
  for (const char* n : {"QIVOFONT.DAT", "QIVOFONT.CFG", "HZK16"}) tm.write_file(n, built(n), 'Q');
  ASSERT_EQ(tm.run_program("Q:\\QIVOFD.EXE", " NOFILE.TXT 7"), 0) << tm.out();
  int pngs = 0;
  for (const std::string& f : tm.screen_dumps()) pngs += f.ends_with(".png");
  // QIVO, 研制人, the suite's name, and the three greetings, blanks and
  // face codes left out.
  EXPECT_EQ(pngs, 4 + 3 + 17 + 8 + 7 + 5);
}

}  // namespace

namespace {

std::vector<uint8_t> words(std::initializer_list<int16_t> list) {
  std::vector<uint8_t> bytes;
  for (int16_t w : list) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
  }
  return bytes;
}

TEST(DemoDrawing, ContoursAreClosedPolylinesInCyclingColours) {
  qivo_test::TestMachine tm;
  ASSERT_EQ(tm.run([](pc::Process& p) {
    p.machine().bios().set_video_mode(0x12);
    fontfind::Vga vga(p.machine());
    // A triangle, then (negative count) a second contour of two points.
    fontfind::draw_contours(vga, words({3, 0, 0, 4, 0, 4, 4, -2, 10, 0, 10, 2, 0}), 1, 1);
    return 0;
  }),
            0);
  // Segments in 12, 15, 10, then 13 and 14 for the second contour; each
  // segment overdraws the first pixel of the one before.
  EXPECT_EQ(tm.pixels(0, 0, 13, 6),
            ".............\n"
            ".ACCCF.....E.\n"
            "..A..F.....E.\n"
            "...A.F.....E.\n"
            "....AF.......\n"
            ".....A.......");
}

TEST(DemoDrawing, CurveConstructionDrawsEachCommand) {
  qivo_test::TestMachine tm;
  int result = 0;
  ASSERT_EQ(tm.run([&](pc::Process& p) {
    p.machine().bios().set_video_mode(0x12);
    qivo::Console con(p.machine());
    fontfind::Vga vga(p.machine());
    // Unit 100 drawn at 100 x 100: move to (10, 10), line to (20, 10).
    std::vector<uint8_t> data = {100, 6, 0, 0, 10, 10, 3, 20, 10};
    result = fontfind::draw_curve_construction(vga, con, data, 100, 100, 0, 0);
    return 0;
  }),
            0);
  EXPECT_EQ(result, 3);  // one contour: its count and one point
  // The red marker around the start, the magenta line with its cross.
  EXPECT_EQ(tm.pixel(9, 9), 12);
  EXPECT_EQ(tm.pixel(15, 10), 13);
  EXPECT_EQ(tm.pixel(20, 10), 13);
  EXPECT_EQ(tm.pixel(21, 10), 0);
}

TEST(DemoDrawing, BadCurveDataIsAnError) {
  qivo_test::TestMachine tm;
  int result = 0;
  ASSERT_EQ(tm.run([&](pc::Process& p) {
    qivo::Console con(p.machine());
    fontfind::Vga vga(p.machine());
    std::vector<uint8_t> data = {100, 200, 0, 0, 10};
    result = fontfind::draw_curve_construction(vga, con, data, 100, 100, 0, 0);
    return 0;
  }),
            0);
  EXPECT_EQ(result, -3);
}

}  // namespace
