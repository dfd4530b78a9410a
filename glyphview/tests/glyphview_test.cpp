// GLYPHVW in a machine: the text read and the PNG written through DOS,
// the picture read back by libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/qivofont.h"
#include "glyphview/glyphview.h"
#include "glyphview/page.h"
#include "tests/harness/harness.h"

namespace {

// A file that is not there gives an empty string, since reading from the failed stream ends at
// once; the fixture uses this to see whether the libraries were built.
std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One byte a pixel, in rows of width bytes without padding; a Picture left at 0 by 0 has no pixel
// that ink may be asked for.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
  bool ink(int x, int y) const { return grey[static_cast<size_t>(y * width + x)] < 128; }
};

// Bytes that libpng refuses give a 0 by 0 Picture, so a size check after the call fails before
// pixels are read from nothing.
Picture read_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
  // The format must be set before PNG_IMAGE_SIZE, which counts the bytes from it: one channel
  // makes width times height.
  image.format = PNG_FORMAT_GRAY;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.grey.data(), 0, nullptr)) return {};
  return p;
}

// A row of dots put at any x lands where the same dots put one by one do,
// cut at the page's edge, and the PNG shows exactly those dots.
TEST(Page, RowsOfDotsAtAnyOffsetAndTheirPicture) {
  const uint8_t bits[] = {0xB5, 0xFF, 0x81};  // 24 dots
  for (int count : {1, 7, 8, 13, 24}) {
    for (int x = 0; x < 11; ++x) {
      glyphview::Page by_row(21, 2), by_dot(21, 2);
      by_row.set_row(x, 1, bits, count);
      for (int i = 0; i < count; ++i)
        if ((bits[i / 8] >> (7 - i % 8)) & 1) by_dot.set(x + i, 1);
      for (int z : {1, 3}) {
        std::optional<std::vector<uint8_t>> png = by_row.png(z);
        ASSERT_TRUE(png.has_value());
        Picture p = read_png(std::string(png->begin(), png->end()));
        ASSERT_EQ(p.width, 21 * z);
        ASSERT_EQ(p.height, 2 * z);
        for (int py = 0; py < 2 * z; ++py)
          for (int px = 0; px < 21 * z; ++px)
            ASSERT_EQ(p.ink(px, py), by_dot.ink(px / z, py / z))
                << "count " << count << " x " << x << " zoom " << z << " at " << px << "," << py;
      }
    }
  }
}

class GlyphViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(built("HZK16").empty()) << "the font libraries are not built";
    tm.add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      glyphview::register_glyphview(r);
    });
    for (const char* n : {"HZK16", "QIVOFONT.DAT", "QIVOFONT.CFG", "HZK24S", "HZK24K"})
      tm.write_file(n, built(n), 'Q');
  }
  qivo_test::TestMachine tm;
};

TEST_F(GlyphViewTest, DrawsTheLibrarysGlyphExactly) {
  tm.write_file("A.TXT", "\xb0\xa1");
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG"), 0) << tm.out();
  Picture p = read_png(tm.read_file("A.PNG"));
  ASSERT_EQ(p.width, 16);
  ASSERT_EQ(p.height, 16);
  std::string hzk16 = built("HZK16");
  // The file holds 94 characters a row and 32 bytes a glyph. B0 is row 0xB0 - 0xA1 = 15 and A1 is
  // column 0, so the glyph starts at 15 * 94 * 32 = 45120.
  std::size_t at = (15 * 94) * 32;  // B0A1
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Two bytes make a glyph row, highest bit leftmost: x = 10, y = 3 is byte 2 * 3 + 1 = 7,
      // shifted right by 5.
      bool on =
          (static_cast<uint8_t>(hzk16[at + static_cast<size_t>(2 * y + x / 8)]) >> (7 - x % 8)) & 1;
      EXPECT_EQ(p.ink(x, y), on) << x << "," << y;
    }
}

TEST_F(GlyphViewTest, Utf8TextTurnedMirroredAndZoomed) {
  tm.write_file("T.TXT", "啊a\n永");
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE",
                           " C:T.TXT C:T.PNG /SIZE=24 /TURN=90 /MIRROR=1 /SMOOTH=1 /ZOOM=2"),
            0)
      << tm.out();
  Picture p = read_png(tm.read_file("T.PNG"));
  // Two lines; the first holds a Chinese character and a half-width one.
  EXPECT_EQ(p.width, 2 * (24 + 12));
  // Two lines of 24 make 48, doubled by /ZOOM=2 to 96.
  EXPECT_EQ(p.height, 2 * 48);
  int inked = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) inked += p.ink(x, y);
  EXPECT_GT(inked, 100);
}

TEST_F(GlyphViewTest, UsageAndErrors) {
  struct Case {
    const char* tail;
    int exit_code;
    const char* said;  // the line before the usage text, if any
  };
  const Case cases[] = {
      {"", 1, ""},
      {" --help", 1, ""},
      {" A.TXT", 1, ""},
      {" A.TXT B.PNG /SIZE=0", 1, "选项 /SIZE=0 不对: 应为 1 到 560 的数"},
      {" A.TXT B.PNG /SIZE=561", 1, "选项 /SIZE=561 不对: 应为 1 到 560 的数"},
      {" A.TXT B.PNG /zoom=17", 1, "选项 /zoom=17 不对: 应为 1 到 16 的数"},
      {" A.TXT B.PNG /TURN=x", 1, "选项 /TURN=x 不对: 应为 0 到 270 的数"},
      {" A.TXT B.PNG /CACHE=Q", 1, "选项 /CACHE=Q 不对: 缓存方式是 N A B X E 之一"},
      {" A.TXT B.PNG /BOLD", 1, "不认识的选项 /BOLD"},
      {" A.TXT B.PNG /W=700 /H=480", 1, "宽 700 乘高 480 大于 313600 (560 x 560)"},
      {" C:NONE.TXT C:B.PNG", 2, "读不出文本文件 C:NONE.TXT"},
  };
  for (const Case& c : cases) {
    tm.clear_output();
    EXPECT_EQ(tm.run_program("GLYPHVW.EXE", c.tail), c.exit_code) << c.tail;
    std::string out = tm.out();
    if (*c.said) {
      EXPECT_EQ(out.substr(0, out.find('\r')), qivo_test::gb(c.said)) << c.tail;
    }
    if (c.exit_code == 1) {
      EXPECT_NE(out.find("GLYPHVW "), std::string::npos) << c.tail;
    }
  }
}

// Every size the service draws, also wider than 560 as QIVOFD asks for.
TEST_F(GlyphViewTest, TheSizesOfTheFontSearchAreAccepted) {
  tm.write_file("A.TXT", "\xb0\xa1");
  struct Case {
    const char* options;
    int width, height;
  };
  for (const Case& c : {Case{" /W=630 /H=480", 630, 480}, Case{" /W=1 /H=560", 1, 560},
                        Case{" /SIZE=560", 560, 560}}) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(tm.run_program("GLYPHVW.EXE", std::string(" C:A.TXT C:A.PNG") + c.options), 0)
        << tm.out();
    Picture p = read_png(tm.read_file("A.PNG"));
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}

TEST_F(GlyphViewTest, WithoutQivofontDatTheServiceIsUnusable) {
  // SetUp has already put the file on Q, so it is removed through the host directory behind that
  // drive. The run must then end with 3 and leave no picture.
  ASSERT_EQ(std::remove((tm.host_dir('Q') + "/QIVOFONT.DAT").c_str()), 0);
  tm.write_file("A.TXT", "\xb0\xa1");
  EXPECT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG"), 3);
  EXPECT_FALSE(tm.exists("A.PNG"));
}

TEST_F(GlyphViewTest, AComponentStringComposesOneGlyph) {
  // The first line is a component string, the second the plain character, and each takes a square
  // of 64, side by side. Equal ink counts would suggest that the string was drawn as 口 alone.
  tm.write_file("S.TXT", "口U40木D60\n口\n");
  tm.set_variable("QIVO_XMS", "16M");
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE", " C:S.TXT C:S.PNG /SIZE=64 /STRING /CACHE=X"), 0)
      << tm.out();
  Picture p = read_png(tm.read_file("S.PNG"));
  ASSERT_EQ(p.width, 128);
  ASSERT_EQ(p.height, 64);
  int left = 0, right = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      left += p.ink(x, y);
      right += p.ink(64 + x, y);
    }
  EXPECT_GT(left, 100);
  EXPECT_GT(right, 100);
  EXPECT_NE(left, right);
}

TEST_F(GlyphViewTest, ASecondRunDrawsFromTheCacheKeptInAFile) {
  tm.write_file("T.TXT", "啊永");
  // The file lies in a directory of the fixture's machine, which outlives the two machines made in
  // the loop; this is how the second run can find what the first one stored.
  const std::string memory = tm.host_dir('C') + "/XMEM.RAM";
  const std::string config = tm.read_file("QIVOFONT.CFG", 'Q');
  std::string pictures[2], said[2];
  for (int run = 0; run < 2; ++run) {
    qivo_test::TestMachine m;
    m.add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      glyphview::register_glyphview(r);
    });
    for (const char* n : {"HZK16", "QIVOFONT.DAT", "QIVOFONT.CFG", "HZK24S", "HZK48S"})
      m.write_file(n, built(n), 'Q');
    m.write_file("T.TXT", "啊永");
    m.set_variable("QIVO_EXTENDED", "15M");
    m.set_variable("QIVO_EXTENDED_FILE", memory);
    ASSERT_EQ(m.run_program("GLYPHVW.EXE", " C:T.TXT C:T.PNG /SIZE=48 /CACHE=A"), 0) << m.out();
    pictures[run] = m.read_file("T.PNG");
    said[run] = m.out();
    EXPECT_EQ(m.read_file("QIVOFONT.CFG", 'Q'), built("QIVOFONT.CFG")) << "put back as it was";
  }
  EXPECT_NE(said[0].find(qivo_test::gb("重新画出: 啊永")), std::string::npos) << said[0];
  EXPECT_NE(said[1].find(qivo_test::gb("取自缓存: 啊永")), std::string::npos) << said[1];
  EXPECT_EQ(pictures[1], pictures[0]);
  EXPECT_FALSE(pictures[0].empty());
}

// On a program drive in two layers the shipped QIVOFONT.CFG is given back by
// deleting the user's copy the option wrote; a user's own copy is written
// back as it was.
TEST(GlyphViewUserLayer, QivofontCfgIsGivenBackAsItWas) {
  ASSERT_FALSE(built("HZK16").empty()) << "the font libraries are not built";
  qivo_test::Options layered;
  layered.user_layer = true;
  qivo_test::TestMachine tm(layered);
  tm.add_programs([](pc::ProgramRegistry& r) {
    font::register_qivofont(r);
    glyphview::register_glyphview(r);
  });
  for (const char* n : {"HZK16", "QIVOFONT.DAT", "QIVOFONT.CFG"}) tm.write_file(n, built(n), 'Q');
  tm.write_file("A.TXT", "\xb0\xa1");
  const std::string users_copy = tm.user_dir() + "/QIVOFONT.CFG";
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG /CACHE=N"), 0) << tm.out();
  EXPECT_FALSE(std::filesystem::exists(users_copy));
  EXPECT_EQ(tm.read_file("QIVOFONT.CFG", 'Q'), built("QIVOFONT.CFG"));

  const std::string own = built("QIVOFONT.CFG") + "\r\n";
  std::filesystem::create_directories(tm.user_dir());
  std::ofstream(users_copy, std::ios::binary) << own;
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG /CACHE=N"), 0) << tm.out();
  std::ifstream in(users_copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), own);
}

// A record whose check fails is drawn again: GLYPHVW says so, as the
// service reports it, rather than taking the entry's advance for a hit.
TEST_F(GlyphViewTest, AGlyphWhoseRecordFailsItsCheckIsNotFromTheCache) {
  const std::string memory = tm.host_dir('C') + "/XMEM.RAM";
  constexpr std::size_t CACHE_START = (15080 - 13000) * 1024;
  constexpr std::size_t SLOT_SIZE = 7886;  // of 13 000 KB
  std::string said[2];
  for (int run = 0; run < 2; ++run) {
    qivo_test::TestMachine m;
    m.add_programs([](pc::ProgramRegistry& r) {
      font::register_qivofont(r);
      glyphview::register_glyphview(r);
    });
    for (const char* n : {"HZK16", "QIVOFONT.DAT", "QIVOFONT.CFG", "HZK24S"})
      m.write_file(n, built(n), 'Q');
    m.write_file("T.TXT", "啊永");
    m.set_variable("QIVO_EXTENDED", "15M");
    m.set_variable("QIVO_XMS", "0");
    m.set_variable("QIVO_EXTENDED_FILE", memory);
    ASSERT_EQ(m.run_program("GLYPHVW.EXE", " C:T.TXT C:T.PNG /SIZE=24 /CACHE=A"), 0) << m.out();
    said[run] = m.out();
    if (run > 0) break;
    // A byte of 啊's rows changed in the kept memory.
    std::fstream f(memory, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), CACHE_START + 20160);
    int slot = -1;
    for (int j = 0; j < 1680 && slot < 0; ++j)
      if (bytes.compare(CACHE_START + static_cast<std::size_t>(j) * 12, 2, "\xa1\xb0") == 0)
        slot = j;
    ASSERT_GE(slot, 0);
    std::size_t at = CACHE_START + 20160 + static_cast<std::size_t>(slot) * SLOT_SIZE + 8 + 3 * 12;
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(bytes[at] ^ 0x10));
  }
  EXPECT_NE(said[0].find(qivo_test::gb("重新画出: 啊永")), std::string::npos) << said[0];
  EXPECT_NE(said[1].find(qivo_test::gb("取自缓存: 永\r\n重新画出: 啊")), std::string::npos)
      << said[1];
}

// The largest cache (13 000 KB) holds records of 248 x 248 pixels: larger
// glyphs are never cached, and GLYPHVW says which.
TEST_F(GlyphViewTest, AGlyphLargerThanACacheSlotIsNotCached) {
  tm.write_file("T.TXT", "啊啊");
  tm.set_variable("QIVO_EXTENDED", "15M");
  tm.set_variable("QIVO_XMS", "0");
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE", " C:T.TXT C:T.PNG /SIZE=248 /CACHE=A"), 0);
  EXPECT_NE(tm.out().find(qivo_test::gb("取自缓存: 啊\r\n重新画出: 啊")), std::string::npos)
      << tm.out();
  tm.clear_output();
  ASSERT_EQ(tm.run_program("GLYPHVW.EXE", " C:T.TXT C:T.PNG /SIZE=256 /CACHE=A"), 0);
  EXPECT_NE(tm.out().find(qivo_test::gb("不进缓存: 啊啊")), std::string::npos) << tm.out();
}

// The service smooths every glyph it looks up in the cache: what --help
// says /SMOOTH=0 gives is what a run without a cache draws.
TEST_F(GlyphViewTest, TheCacheSmoothsWhatSmoothZeroLeavesPlain) {
  tm.write_file("A.TXT", "\xd3\xc0");    // 永, 24 dots enlarged to 64
  tm.set_variable("QIVO_XMS", "3072K");  // the machine's default
  std::string pictures[3];
  const char* runs[] = {" /SMOOTH=0 /CACHE=N", " /SMOOTH=0", " /SMOOTH=1 /CACHE=N"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(tm.run_program("GLYPHVW.EXE", std::string(" C:A.TXT C:A.PNG /SIZE=64") + runs[i]), 0);
    pictures[i] = tm.read_file("A.PNG");
  }
  EXPECT_NE(pictures[1], pictures[0]);
  EXPECT_EQ(pictures[1], pictures[2]);
  tm.clear_output();
  tm.run_program("GLYPHVW.EXE", " --help");
  EXPECT_NE(tm.out().find(qivo_test::gb("经过缓存的字 QIVOFONT 总是平滑")), std::string::npos);
}

TEST_F(GlyphViewTest, ACacheModeIsOneOfTheFiveLetters) {
  tm.write_file("A.TXT", "\xb0\xa1");
  EXPECT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG /CACHE=Q"), 1);
  EXPECT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG /CACHE=N"), 0);
  EXPECT_NE(tm.out().find(qivo_test::gb("不进缓存: 啊")), std::string::npos) << tm.out();
}

}  // namespace

namespace {

// The outline libraries of tools/outline: /CURVE picks the curve or the
// vector Kai, /FILL the method, and QIVOFONT.CFG is left as it was.
TEST_F(GlyphViewTest, OutlineLibraryAndFillMethodOfTheOptions) {
  if (built("HZKSLKTJ").empty()) FAIL() << "the outline libraries are not built";
  for (const char* n :
       {"HZKSLSTJ", "HZKSLKTJ", "HZKSLT", "UCDOS/HZKPSKTJ", "UCDOS/HZKPSSTJ", "UCDOS/HZKPST"})
    tm.write_file(n, built(n), 'Q');
  tm.write_file("K.TXT", "\xd3\xc0");  // 永
  std::string config = tm.read_file("QIVOFONT.CFG", 'Q');
  std::vector<Picture> pictures;
  for (const char* options : {" /CURVE=1 /FILL=0", " /CURVE=1 /FILL=3", " /CURVE=0 /FILL=3"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(
        tm.run_program("GLYPHVW.EXE", std::string(" C:K.TXT C:K.PNG /SIZE=128 /FACE=2") + options),
        0)
        << tm.out();
    EXPECT_EQ(tm.read_file("QIVOFONT.CFG", 'Q'), config);
    pictures.push_back(read_png(tm.read_file("K.PNG")));
    ASSERT_EQ(pictures.back().width, 128);
  }
  auto ink = [](const Picture& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) n += p.ink(x, y);
    return n;
  };
  // Method 0 leaves the right edge pixels out; the vector glyph differs in
  // its shape.
  EXPECT_LT(ink(pictures[0]), ink(pictures[1]));
  EXPECT_NE(pictures[1].grey, pictures[2].grey);
  EXPECT_GT(ink(pictures[2]), 1000);
}

}  // namespace
