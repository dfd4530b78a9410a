// The libraries the build writes into build/dos, served by QIVOFONT in a
// machine: each family found through a QIVOFONT.CFG naming it, the size
// fallbacks, and the typefaces told apart.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/detail/dot_library.h"
#include "font/detail/service_state.h"
#include "font/qivofont.h"
#include "font/tests/config_text.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

namespace field = fontproto::field;
using font::FontSettings;
using font::ServiceState;
using fontclient::FontClient;

constexpr uint16_t A = 0xB0A1;     // 啊
constexpr uint16_t YONG = 0xD3C0;  // 永

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A glyph the service drew: rows of '#' and '.'.
using Picture = std::vector<std::string>;

struct Request {
  uint16_t code;
  uint16_t typeface;
  int size;
  uint16_t rotation = 0;
  uint16_t smooth = 0;
};

class BuiltLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (built("HZK16").empty()) FAIL() << "the font libraries are not built";
    tm.add_programs([this](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [this](const ServiceState& s) { seen = s; });
    });
    tm.write_file("QIVOFONT.DAT", built("QIVOFONT.DAT"), 'Q');
  }

  void copy(const std::vector<std::string>& names) {
    for (const std::string& n : names) tm.write_file(n, built(n), 'Q');
  }

  // Draws each request in a fresh bitmap; the routes are kept in `routes`.
  std::vector<Picture> draw(const std::vector<Request>& requests) {
    std::vector<Picture> pictures;
    int code = tm.run([&](pc::Process& p) {
      FontClient c(p, 80, 120);
      if (!c.start()) return 1;
      c.call(fontproto::REQ_INIT);
      if (c.block().get(field::STATUS) != 0) return 2;
      for (const Request& r : requests) {
        p.machine().memory().fill(c.bitmap(), 0, 80 * 120);
        c.block().set(field::ROTATION, r.rotation);
        c.block().set(field::SMOOTH, r.smooth);
        c.request_glyph(r.code, r.typeface, static_cast<uint16_t>(r.size),
                        static_cast<uint16_t>(r.size));
        routes.push_back(seen.last_route);
        Picture pic;
        for (int y = 0; y < r.size; ++y) {
          std::string row;
          for (int x = 0; x < r.size; ++x) {
            uint8_t b = p.machine().memory().peek8(c.bitmap() + (y * 80 + x / 8));
            row += (b >> (7 - x % 8)) & 1 ? '#' : '.';
          }
          pic.push_back(row);
        }
        pictures.push_back(pic);
      }
      c.call(fontproto::REQ_CLOSE);
      return 0;
    });
    EXPECT_EQ(code, 0) << "the service did not start or had no QIVOFONT.DAT";
    return pictures;
  }

  static int ink(const Picture& p) {
    int n = 0;
    for (const std::string& row : p) n += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    return n;
  }

  qivo_test::TestMachine tm;
  ServiceState seen;
  std::vector<font::GlyphRoute> routes;
};

Picture hzk16_glyph(uint16_t code) {
  std::string file = built("HZK16");
  std::size_t index = static_cast<std::size_t>(((code >> 8) - 0xA1) * 94 + (code & 0xFF) - 0xA1);
  Picture p;
  for (int y = 0; y < 16; ++y) {
    std::string row;
    for (int x = 0; x < 16; ++x) {
      uint8_t b = static_cast<uint8_t>(file[index * 32 + static_cast<std::size_t>(y * 2 + x / 8)]);
      row += (b >> (7 - x % 8)) & 1 ? '#' : '.';
    }
    p.push_back(row);
  }
  return p;
}

TEST_F(BuiltLibrariesTest, TheConfigurationTheBuildWroteNamesEveryLibrary) {
  std::string cfg = built("QIVOFONT.CFG");
  copy({"QIVOFONT.CFG", "HZK16", "HZK24S", "HZK48S", "HZK48K", "CLIB40J.YS"});
  std::vector<Picture> p = draw({{A, 0, 16}, {YONG, 0, 48}, {YONG, 2, 48}});
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(routes[0].library, font::HZK16_LIBRARY);
  // CLIB40J.YS comes first and holds 48-dot Song: HZK48S, offering nothing
  // more, is not even opened.
  EXPECT_EQ(routes[1].library, 2);
  EXPECT_EQ(routes[2].library, 9 + 18);  // HZK48K
  // With the built libraries, 48-dot Kai differs from 48-dot Song.
  EXPECT_GT(ink(p[1]), 100);
  EXPECT_GT(ink(p[2]), 100);
  EXPECT_NE(p[1], p[2]);
}

TEST_F(BuiltLibrariesTest, Hzk16AtSixteenIsTheLibrarysGlyph) {
  FontSettings s;
  s.hzk16_file = "Q:\\HZK16";
  tm.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  copy({"HZK16"});
  std::vector<Picture> p = draw({{A, 0, 16}});
  EXPECT_EQ(p[0], hzk16_glyph(A));
}

TEST_F(BuiltLibrariesTest, OnlyHzk16ScalesTheSixteenDotGlyphToTwentyFour) {
  FontSettings s;
  s.hzk16_file = "Q:\\HZK16";
  tm.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  copy({"HZK16"});
  std::vector<Picture> p = draw({{A, 0, 24}});
  ASSERT_EQ(routes[0].glyph_size, 16);
  // Unsmoothed enlarging: source pixel (x, y) covers the destination
  // pixels from its start, rounded, to the next one's.
  Picture source = hzk16_glyph(A);
  auto start = [](int v) { return (v * 24 + 8) / 16; };
  Picture expected(24, std::string(24, '.'));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (source[y][x] == '#')
        for (int dy = start(y); dy < start(y + 1); ++dy)
          for (int dx = start(x); dx < start(x + 1); ++dx) expected[dy][dx] = '#';
  EXPECT_EQ(p[0], expected);
}

TEST_F(BuiltLibrariesTest, EachBuiltFamilyFoundThroughTheConfiguration) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::function<void(FontSettings&)> configure;
    Request request;
    int library;
  };
  const Case cases[] = {
      {"HZK16", {"HZK16"}, [](FontSettings& s) { s.hzk16_file = "Q:\\HZK16"; }, {A, 0, 16}, 7},
      {"UCDOS 32-dot Song",
       {"HZK32S"},
       [](FontSettings& s) { s.ucdos_name_head = "Q:\\HZK"; },
       {YONG, 0, 32},
       15},
      {"UCDOS 24-dot symbols",
       {"HZK24T"},
       [](FontSettings& s) { s.ucdos_name_head = "HZK"; },
       {0xA3C1, 0, 24},
       9},
      {"compressed 40-dot Hei",
       {"CLIB40J.YS"},
       [](FontSettings& s) { s.clib40_file = "Q:\\CLIB40J.YS"; },
       {YONG, 3, 40},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    routes.clear();
    FontSettings s;
    c.configure(s);
    tm.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
    copy(c.files);
    std::vector<Picture> p = draw({c.request});
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].library, c.library);
    EXPECT_GT(ink(p[0]), 20);
  }
}

TEST_F(BuiltLibrariesTest, CompressedAndPlainLibrariesOfOneFaceAgree) {
  // CLIB40J.YS and HZK40K are both FreeType's 40-pixel Kai.
  FontSettings clib;
  clib.clib40_file = "Q:\\CLIB40J.YS";
  tm.write_file("QIVOFONT.CFG", font_test::config_text(clib), 'Q');
  copy({"CLIB40J.YS", "HZK40K"});
  std::vector<Picture> from_clib = draw({{YONG, 2, 40}, {0xF7FE, 2, 40}});
  FontSettings ucdos;
  ucdos.ucdos_name_head = "HZK";
  tm.write_file("QIVOFONT.CFG", font_test::config_text(ucdos), 'Q');
  std::vector<Picture> from_ucdos = draw({{YONG, 2, 40}, {0xF7FE, 2, 40}});
  ASSERT_EQ(routes.size(), 4u);
  EXPECT_EQ(routes[0].library, 2);
  EXPECT_EQ(routes[2].library, 9 + 13);  // HZK40K
  EXPECT_EQ(from_clib, from_ucdos);
}

TEST_F(BuiltLibrariesTest, SingleByteGlyphsOfQivofontDat) {
  FontSettings s;
  tm.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  std::vector<Picture> p = draw({{'A', 10, 16}, {'A', 10, 24}, {'A', 10, 12}});
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(routes[i].kind, font::RouteKind::single_byte);
    EXPECT_GT(ink(p[i]), 10) << i;
    // The glyph takes the left half of its square.
    for (const std::string& row : p[i])
      EXPECT_EQ(row.find('#', row.size() / 2 + 1), std::string::npos) << i;
  }
}

}  // namespace

namespace {

TEST_F(BuiltLibrariesTest, ABitmapRunningPastTheEndOfMemoryIsRefused) {
  copy({"QIVOFONT.CFG", "HZK16"});
  // Below the bitmap's segment, where a wrapped write would land.
  std::vector<uint8_t> low_before(0x1000), low_after(0x1000), high(0x10000);
  int code = tm.run([&](pc::Process& p) {
    FontClient c(p, 80, 120);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    pc::Memory& m = p.machine().memory();
    m.read({0x0FFF, 0}, low_before);
    fontproto::FontRequestBlock b = c.block();
    // 16 rows of 80 bytes from FFFF:FF00 would end past FFFF:FFFF.
    b.set(field::OUT_SEGMENT, 0xFFFF);
    b.set(field::OUT_OFFSET, 0xFF00);
    b.set(field::OUT_ROWS, 100);
    c.request_glyph(A, 0, 16, 16);
    m.read({0xFFFF, 0}, high);
    m.read({0x0FFF, 0}, low_after);
    // The same glyph at FFFF:F000, where it fits, is drawn.
    b.set(field::OUT_OFFSET, 0xF000);
    c.request_glyph(A, 0, 16, 16);
    std::vector<uint8_t> fitted(0x1000);
    m.read({0xFFFF, 0xF000}, fitted);
    c.call(fontproto::REQ_CLOSE);
    return std::count(fitted.begin(), fitted.end(), 0) < 0x1000 ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(std::count(high.begin(), high.end(), 0), 0x10000);
  EXPECT_EQ(low_before, low_after);
}

}  // namespace

namespace {

TEST_F(BuiltLibrariesTest, Hzk16fAloneIsNoCandidateForTheScreensSlots) {
  // Slots A and F start as screen capture, and only HZK16 is opened
  // whatever its slots hold: HZK16F alone leaves them to the screen.
  FontSettings s;
  s.hzk16_file = "_";
  s.hzk16f_file = "Q:\\HZK16F";
  tm.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  copy({"HZK16F"});
  draw({{A, 0, 16}});
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].library, font::SCREEN_CAPTURE_LIBRARY);
}

}  // namespace

namespace {

TEST_F(BuiltLibrariesTest, ScreenCaptureCopiesWhatTheResidentSystemDraws) {
  // No library at all: the BIOS, holding a 16 x 16 font as a resident
  // Chinese system would, draws the character and the service copies it.
  tm.write_file("CHINESE.FNT", built("HZK16"));
  tm.set_variable("QIVO_HZK16", tm.host_dir('C') + "/CHINESE.FNT");
  FontSettings s;
  tm.write_file("QIVOFONT.CFG", font_test::config_text(s), 'Q');
  std::vector<Picture> p = draw({{A, 0, 16}, {YONG, 0, 32}});
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].library, font::SCREEN_CAPTURE_LIBRARY);
  EXPECT_EQ(p[0], hzk16_glyph(A));
  EXPECT_EQ(routes[1].glyph_size, 16);
  EXPECT_GT(ink(p[1]), 50);
}

TEST_F(BuiltLibrariesTest, DrawKeyAndOutRowsBoundTheDrawing) {
  copy({"QIVOFONT.CFG", "HZK16", "HZK48S"});
  int code = tm.run([&](pc::Process& p) {
    FontClient c(p, 80, 120);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    pc::Memory& m = p.machine().memory();
    fontproto::FontRequestBlock b = c.block();
    // Without the draw key nothing is drawn.
    b.set(field::CHAR_CODE, A);
    b.set(field::WIDTH, 16);
    b.set(field::HEIGHT, 16);
    b.set(field::DRAW_KEY, 0);
    c.call(fontproto::REQ_GLYPH);
    std::vector<uint8_t> bitmap(80 * 120);
    m.read(c.bitmap(), bitmap);
    if (std::count(bitmap.begin(), bitmap.end(), 0) != 80 * 120) return 2;
    // Taken as given, a height above out_rows draws out_rows rows, scaled
    // to them: the glyph squeezed into 20 rows.
    b.set(field::OUT_ROWS, 20);
    b.set(field::FLAGS, fontproto::FLAG_EXACT_SIZE);
    c.request_glyph(YONG, 0, 48, 96);
    m.read(c.bitmap(), bitmap);
    c.call(fontproto::REQ_CLOSE);
    bool below = std::count(bitmap.begin() + 80 * 20, bitmap.end(), 0) == 80 * 100;
    bool inked = std::count(bitmap.begin(), bitmap.begin() + 80 * 20, 0) < 80 * 20;
    return below && inked ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
