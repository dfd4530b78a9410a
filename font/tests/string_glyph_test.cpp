// String mode in a machine: components of the built libraries cut, moved
// and ORed, the stroke-joining cut on a glyph made for it, the PCX insert,
// the placeholder without cache memory, and untrusted texts that never
// write outside the client's bitmap.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "font/detail/service_state.h"
#include "font/detail/string_glyph.h"
#include "font/qivofont.h"
#include "font/tests/config_text.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

namespace field = fontproto::field;
using font::ServiceState;
using fontclient::FontClient;

constexpr uint16_t ROW_BYTES = 40;  // 320 pixels
constexpr uint16_t ROWS = 320;
constexpr int GUARD = 64;  // bytes watched on either side of the bitmap
constexpr uint8_t GUARD_BYTE = 0x5A;

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string gb(const char* utf8) {
  return qivo_test::gb(utf8);
}

// A picture: rows of '#' and '.'.
using Picture = std::vector<std::string>;

struct Request {
  std::string text;  // GB2312; empty: the code below instead
  uint16_t code = 0;
  int size = 256;
  uint16_t rotation = 0;
};

class StringGlyphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (built("HZK16").empty()) FAIL() << "the font libraries are not built";
    tm.add_programs([this](pc::ProgramRegistry& r) {
      font::register_qivofont(r, [this](const ServiceState& s) { seen = s; });
    });
    for (const char* n : {"HZK16", "QIVOFONT.DAT", "HZK24S", "HZK48S", "HZK24T", "HZK48T"})
      tm.write_file(n, built(n), 'Q');
    settings.hzk16_file = "Q:\\HZK16";
    settings.hzk16f_file = "_";
    settings.ucdos_name_head = "Q:\\HZK";
    for (std::string* name :
         {&settings.wps_compressed_file, &settings.wps_nt_file, &settings.clib40_file,
          &settings.song24_file, &settings.fangsong24_file, &settings.kai24_file,
          &settings.hei24_file, &settings.wmdos_name_head, &settings.tianhui_name_head,
          &settings.tianhui_symbol_file, &settings.vector_name_head, &settings.symbol_vector_file})
      *name = "_";
    tm.set_variable("QIVO_XMS", "16M");
  }

  std::vector<Picture> draw(const std::vector<Request>& requests, bool raw_text = false) {
    if (!built_config) tm.write_file("QIVOFONT.CFG", font_test::config_text(settings), 'Q');
    std::vector<Picture> pictures;
    int code = tm.run([&](pc::Process& p) {
      pc::Machine& m = p.machine();
      pc::Dos& dos = m.dos();
      // The bitmap with guard bytes before and after it.
      const uint32_t total = ROW_BYTES * ROWS + 2 * GUARD;
      pc::FarPtr area{dos.allocate(static_cast<uint16_t>((total + 15) / 16)).segment, 0};
      pc::FarPtr bitmap = area + GUARD;
      pc::FarPtr text{dos.allocate(16).segment, 0};
      FontClient c(p, ROW_BYTES, ROWS);
      if (!c.start()) return 1;
      c.call(fontproto::REQ_INIT);
      if (c.block().get(field::STATUS) != 0) return 2;
      for (const Request& r : requests) {
        m.memory().fill(area, GUARD_BYTE, total);
        m.memory().fill(bitmap, 0, ROW_BYTES * ROWS);
        fontproto::FontRequestBlock b = c.block();
        b.set(field::OUT_SEGMENT, bitmap.segment);
        b.set(field::OUT_OFFSET, bitmap.offset);
        b.set(field::ROTATION, r.rotation);
        b.set(field::SMOOTH, 0);
        uint16_t code_word = r.code;
        if (!r.text.empty()) {
          // A raw text fills all 160 bytes and more, without a zero.
          m.memory().fill(text, raw_text ? 0xB0 : 0, 256);
          m.memory().write_string(text, r.text, !raw_text);
          b.set(field::STATUS, text.segment);
          b.set(field::ADVANCE, text.offset);
          code_word = font::STRING_MODE_CODE;
        }
        c.request_glyph(code_word, 0, static_cast<uint16_t>(r.size), static_cast<uint16_t>(r.size));
        for (int i = 0; i < GUARD; ++i) {
          EXPECT_EQ(m.memory().peek8(area + i), GUARD_BYTE) << "before the bitmap";
          EXPECT_EQ(m.memory().peek8(bitmap + (ROW_BYTES * ROWS + i)), GUARD_BYTE)
              << "after the bitmap";
        }
        if (!r.text.empty() && settings.cache_mode != 'N') {
          EXPECT_EQ(b.get(field::STATUS), 0);
          EXPECT_EQ(b.get(field::ADVANCE), 0);
          EXPECT_EQ(b.get(field::WIDTH), r.size);
        }
        Picture pic;
        for (int y = 0; y < ROWS; ++y) {
          std::string row;
          for (int x = 0; x < 8 * ROW_BYTES; ++x) {
            uint8_t v = m.memory().peek8(bitmap + (y * ROW_BYTES + x / 8));
            row += (v >> (7 - x % 8)) & 1 ? '#' : '.';
          }
          pic.push_back(row);
        }
        pictures.push_back(pic);
      }
      c.call(fontproto::REQ_CLOSE);
      return 0;
    });
    EXPECT_EQ(code, 0) << "the service did not start";
    return pictures;
  }

  Picture one(const Request& r) { return draw({r}).at(0); }

  qivo_test::TestMachine tm;
  ServiceState seen;
  font::FontSettings settings;
  bool built_config = false;
};

int ink(const Picture& p, int y0 = 0, int y1 = ROWS, int x0 = 0, int x1 = 8 * ROW_BYTES) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
  return n;
}

bool same_region(const Picture& a, const Picture& b, int y0, int y1, int x0, int x1, int dy = 0,
                 int dx = 0) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a[static_cast<size_t>(y + dy)][static_cast<size_t>(x + dx)] !=
          b[static_cast<size_t>(y)][static_cast<size_t>(x)])
        return false;
  return true;
}

TEST(ComponentParameters, DefaultsRangesAndSigns) {
  struct Case {
    const char* text;
    char letter;
    int value;
  };
  const Case cases[] = {
      {"", 'W', 64},
      {"W10", 'W', 12},
      {"W99", 'W', 64},
      {"H 30", 'H', 30},
      {"U40", 'U', 40},
      {"U-40", 'U', -40},
      {"U", 'U', 5},
      {"U0", 'U', 5},
      {"U-0", 'U', -5},
      {"U70", 'U', 57},
      {"U-99", 'U', -57},
      {"X-60", 'X', -57},
      {"X+12", 'X', 12},
      {"X", 'X', 0},
      {"L", 'R', 0},
      {"Y99999999", 'Y', 57},
      {"W\xB0\xA1H20", 'H', 64},  // the next component's parameters are not this one's
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    std::vector<uint8_t> bytes(t.begin(), t.end());
    bytes.push_back(0);
    EXPECT_EQ(font::read_component_parameter(bytes, 0, c.letter), c.value)
        << c.text << " " << c.letter;
  }
}

TEST_F(StringGlyphTest, ASingleComponentIsTheCharacterAt256) {
  std::vector<Picture> p = draw({{gb("木")}, {"", 0xC4BE, 256}});
  EXPECT_GT(ink(p[0]), 1000);
  EXPECT_EQ(p[0], p[1]);
}

TEST_F(StringGlyphTest, PartCutsKeepWhatTheirLetterSays) {
  // 口 and 木 at 256: the cuts against the whole glyph.
  const Picture whole = one({"", 0xBFDA, 256});
  struct Case {
    const char* parameters;
    int y0, y1, x0, x1;  // what is kept
  };
  const Case cases[] = {
      {"U40", 0, 160, 0, 256},  {"D40", 96, 256, 0, 256},  {"L40", 0, 256, 0, 160},
      {"R40", 0, 256, 97, 256}, {"L10U20", 0, 256, 0, 40},  // only L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    Picture p = one({gb("口") + c.parameters});
    EXPECT_TRUE(same_region(whole, p, c.y0, c.y1, c.x0, c.x1));
    EXPECT_EQ(ink(p), ink(whole, c.y0, c.y1, c.x0, c.x1));
  }
}

TEST_F(StringGlyphTest, TwoComponentsAreOredAndAHalfSizeOneMoves) {
  std::vector<Picture> p = draw({{gb("口U40木D60")},
                                 {gb("口U40")},
                                 {gb("木D60")},
                                 {gb("木W32H32X32Y32")},
                                 {"", 0xC4BE, 128}});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      bool either = p[1][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ||
                    p[2][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
      ASSERT_EQ(p[0][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#', either)
          << x << "," << y;
    }
  // Half size in the lower right quarter.
  EXPECT_EQ(ink(p[3], 0, 128, 0, 256) + ink(p[3], 128, 256, 0, 128), 0);
  EXPECT_TRUE(same_region(p[3], p[4], 0, 128, 0, 128, 128, 128));
}

TEST_F(StringGlyphTest, ScaledDownToTheRequestAndNotBelow256) {
  std::vector<Picture> p =
      draw({{gb("永"), 0, 128}, {"", 0xD3C0, 128}, {gb("永"), 0, 300, 90}, {gb("永"), 0, 300}});
  // 256 drawn and halved: close to the character drawn at 128 directly.
  int differ = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      differ += p[0][static_cast<size_t>(y)][static_cast<size_t>(x)] !=
                p[1][static_cast<size_t>(y)][static_cast<size_t>(x)];
  EXPECT_LT(differ, ink(p[1]) / 2);
  EXPECT_EQ(ink(p[0], 128, ROWS) + ink(p[0], 0, 128, 128, 8 * ROW_BYTES), 0);
  // 300 x 300: the composition as it is, and no turn.
  EXPECT_EQ(p[2], p[3]);
}

TEST_F(StringGlyphTest, WithoutCacheThePlaceholder) {
  settings.cache_mode = 'N';
  std::vector<Picture> p = draw({{gb("口U40木D60"), 0, 64}, {"", 0xA1F6, 64}});
  EXPECT_GT(ink(p[1]), 0);
  EXPECT_EQ(p[0], p[1]);
}

TEST_F(StringGlyphTest, CodesOutOfRangeBecomeThePlaceholderSquare) {
  std::vector<Picture> p = draw({{"\x81\x41U40"}, {"AB"}, {"", 0xA1F6, 256}, {"\xA1\xF6U40"}});
  EXPECT_EQ(p[0], p[3]);  // 0xA1 0xF6 for both bytes, and its parameters
  EXPECT_EQ(p[1], p[2]);
}

TEST_F(StringGlyphTest, UntrustedTextsStayInsideTheBitmap) {
  std::mt19937 random(17);
  std::vector<Request> requests;
  const char* letters = "WHLRUDXYQZ-+0123456789 ";
  for (int n = 0; n < 40; ++n) {
    std::string t;
    int length = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) {
      if (random() % 3 == 0)
        t += static_cast<char>(0xA1 + random() % 0x5E);
      else
        t += letters[random() % 23];
    }
    requests.push_back(
        {t, 0, static_cast<int>(16 + random() % 300), static_cast<uint16_t>(90 * (random() % 4))});
  }
  draw(requests);
  // A text without a zero in its 160 bytes ends there.
  draw({{std::string(200, '\xB0')}}, true);
}

// With the vector libraries the build writes, a component of 256 x 256 is
// an outline glyph, composed like any other.
TEST_F(StringGlyphTest, OutlineComponents) {
  for (const char* n : {"QIVOFONT.CFG", "HZKSLSTJ", "HZKSLKTJ", "HZKSLHTJ", "HZKSLT"})
    tm.write_file(n, built(n), 'Q');
  built_config = true;
  std::vector<Picture> p =
      draw({{gb("口U40木D60")}, {gb("口U40")}, {gb("木D60")}, {"", 0xC4BE, 256}});
  EXPECT_EQ(seen.first_outline, 1) << "no outline library";
  EXPECT_GT(ink(p[3]), 1000);
  EXPECT_GT(ink(p[1]), 0);
  EXPECT_GT(ink(p[2]), 0);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      bool either = p[1][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ||
                    p[2][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
      ASSERT_EQ(p[0][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#', either);
    }
}

// --- the stroke-joining cut, on a glyph made for it ---

class JoinedCutTest : public StringGlyphTest {
 protected:
  void SetUp() override {
    StringGlyphTest::SetUp();
    if (IsSkipped()) return;
    // 啊 in a 16-dot library of its own: a vertical stroke from top to
    // bottom at columns 2-3, a bar across row 4 joined to it, and a dot at
    // rows 12-13, columns 10-11, alone below the cut.
    std::string hzk16(267616, '\0');
    std::size_t at = (15 * 94) * 32;
    auto set = [&](int y, int x) {
      hzk16[at + static_cast<size_t>(2 * y + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    };
    for (int y = 0; y < 16; ++y) set(y, 2), set(y, 3);
    for (int x = 2; x < 14; ++x) set(4, x);
    for (int y = 12; y < 14; ++y) set(y, 10), set(y, 11);
    tm.write_file("HZK16", hzk16, 'Q');
    settings.ucdos_name_head = "_";
  }
};

TEST_F(JoinedCutTest, ACrossingStrokeStaysWholeAndALoneDotGoes) {
  std::vector<Picture> p = draw({{gb("啊U-40")}, {gb("啊U40")}, {gb("啊")}});
  const Picture& joined = p[0];
  const Picture& straight = p[1];
  const Picture& whole = p[2];
  ASSERT_GT(ink(whole, 192, 224, 160, 192), 0);  // the dot, 16 times enlarged
  // Straight: nothing from row 160 on.
  EXPECT_EQ(ink(straight, 160, 256), 0);
  // Joined: the stroke all the way down, the dot gone.
  EXPECT_TRUE(same_region(joined, whole, 0, 256, 0, 80));
  EXPECT_EQ(ink(joined, 160, 256, 80, 256), 0);
  EXPECT_EQ(ink(joined, 0, 160), ink(whole, 0, 160));
}

// --- the picture insert ---

std::string one_plane_pcx(int bytes_per_line, int lines, bool truncated = false) {
  std::string f(128, '\0');
  f[0] = 10;
  f[2] = 1;
  f[3] = 1;
  f[65] = 1;
  f[66] = static_cast<char>(bytes_per_line);
  for (int i = 0; i < lines; ++i)
    for (int b = 0; b < bytes_per_line; ++b) {
      // A diagonal band: byte b of line i set where (i / 8) == b.
      uint8_t v = (i / 8 == b) ? 0xFF : 0x00;
      f += static_cast<char>(0xC1);
      f += static_cast<char>(v);
    }
  if (truncated) f.resize(f.size() - 7);
  return f;
}

TEST_F(StringGlyphTest, APictureInTheProgramDirectory) {
  tm.write_file("P.PCX", one_plane_pcx(80, 300), 'Q');
  tm.write_file("SHORT.PCX", one_plane_pcx(80, 100, true), 'Q');
  tm.write_file(
      "FOUR.PCX",
      [] {
        std::string f = one_plane_pcx(80, 10);
        f[65] = 4;
        return f;
      }(),
      'Q');
  std::vector<Picture> p = draw({{"^&(%\\P.PCX)"},
                                 {"^&(%\\NONE.PCX)"},
                                 {"", 0xA1F6, 256},
                                 {"^&(%\\P.PCX,2)"},
                                 {"^&(%\\SHORT.PCX)"},
                                 {"^&(%\\FOUR.PCX)"},
                                 {"^&(%\\P.PCX)", 0, 128},
                                 {"\xA1\xF6R5"}});
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      bool band = y / 8 == x / 8;
      ASSERT_EQ(p[0][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#', band) << x << "," << y;
      bool shifted = y / 8 == x / 8 + 2;
      ASSERT_EQ(p[3][static_cast<size_t>(y)][static_cast<size_t>(x)] == '#', shifted);
    }
  EXPECT_EQ(p[1], p[2]);
  // A truncated file: the lines it holds.
  EXPECT_GT(ink(p[4], 0, 99), 0);
  EXPECT_EQ(ink(p[4], 100, ROWS), 0);
  // Four planes: ^& is a character code like any other, and the letters
  // of the name up to the ')' its parameters (R with no digits: R5).
  EXPECT_EQ(p[5], p[7]);
  // Scaled to the request.
  EXPECT_GT(ink(p[6], 0, 128, 0, 128), 0);
  EXPECT_EQ(ink(p[6], 128, ROWS), 0);
}

}  // namespace
