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
#include "tests/harness/harness.h"

namespace {

std::string built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
  bool ink(int x, int y) const { return grey[static_cast<size_t>(y * width + x)] < 128; }
};

Picture read_png(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
  image.format = PNG_FORMAT_GRAY;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.grey.data(), 0, nullptr)) return {};
  return p;
}

class GlyphViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (built("HZK16").empty()) GTEST_SKIP() << "the font libraries are not built";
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
  std::size_t at = (15 * 94) * 32;  // B0A1
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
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
  };
  const Case cases[] = {{"", 1},
                        {" --help", 1},
                        {" A.TXT", 1},
                        {" A.TXT B.PNG /SIZE=0", 1},
                        {" A.TXT B.PNG /BOLD", 1},
                        {" C:NONE.TXT C:B.PNG", 2}};
  for (const Case& c : cases) {
    tm.clear_output();
    EXPECT_EQ(tm.run_program("GLYPHVW.EXE", c.tail), c.exit_code) << c.tail;
    EXPECT_FALSE(tm.out().empty()) << c.tail;
  }
  EXPECT_NE(tm.out().find(qivo_test::gb("读不出")), std::string::npos);
}

TEST_F(GlyphViewTest, WithoutQivofontDatTheServiceIsUnusable) {
  ASSERT_EQ(std::remove((tm.host_dir('Q') + "/QIVOFONT.DAT").c_str()), 0);
  tm.write_file("A.TXT", "\xb0\xa1");
  EXPECT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG"), 3);
  EXPECT_FALSE(tm.exists("A.PNG"));
}

TEST_F(GlyphViewTest, AComponentStringComposesOneGlyph) {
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

TEST_F(GlyphViewTest, ACacheModeIsOneOfTheFiveLetters) {
  tm.write_file("A.TXT", "\xb0\xa1");
  EXPECT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG /CACHE=Q"), 1);
  EXPECT_EQ(tm.run_program("GLYPHVW.EXE", " C:A.TXT C:A.PNG /CACHE=N"), 0);
  EXPECT_NE(tm.out().find(qivo_test::gb("重新画出: 啊")), std::string::npos);
}

}  // namespace

namespace {

// The outline libraries of tools/outline: /CURVE picks the curve or the
// vector Kai, /FILL the method, and QIVOFONT.CFG is left as it was.
TEST_F(GlyphViewTest, OutlineLibraryAndFillMethodOfTheOptions) {
  if (built("HZKSLKTJ").empty()) GTEST_SKIP() << "the outline libraries are not built";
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
