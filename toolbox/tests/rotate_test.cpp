// Tool 8: quarter turns of one-plane PCX images, checked against netpbm
// (pcxtoppm reads both, pamflip turns the source), the geometry of the
// strips, and sources that must stay as they were.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>

#include "formats/pcx.h"
#include "tests/harness/file_size_limit.h"
#include "toolbox/tests/qivolt_fixture.h"

namespace toolbox_test {
namespace {

using netpbm_check::Bitmap;

// A fixed seed gives the same picture on each run. About one pixel in three is set, drawn row by
// row.
Bitmap random_bitmap(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Bitmap b{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.set.push_back(random() % 3 == 0 ? 1 : 0);
  }
  return b;
}

// A turn skips blank columns at the edge it starts from, so a test sets an edge column to make the
// size of the result independent of the random pixels.
void set_column(Bitmap& b, int x) {
  for (int y = 0; y < b.height; ++y) b.set[static_cast<size_t>(y) * b.width + x] = 1;
}

class QivoltRotateTest : public ::testing::Test {
 protected:
  // The tool replaces PIC.PCX in place, so the source is written anew before each turn and the
  // result is read back from the same name.
  std::string turned(const std::string& source, const std::string& tail, int expected_code = 0) {
    q_.write("PIC.PCX", source);
    const int code = q_.run(tail);
    EXPECT_EQ(code, expected_code) << q_.out();
    return q_.read("PIC.PCX");
  }
  Qivolt q_;
};

TEST_F(QivoltRotateTest, NetpbmAgreesBothWays) {
  std::string why;
  if (!netpbm_check::available(why)) GTEST_SKIP() << why;
  // Two strips; both edges hold pixels and the height is whole bytes, so
  // the turn skips nothing and pads nothing.
  Bitmap picture = random_bitmap(256, 48, 8);
  set_column(picture, 0);
  set_column(picture, 255);
  const std::string source = mono_pcx(picture);
  // A second copy under another name, because the turns below overwrite PIC.PCX while netpbm still
  // needs the untouched source.
  q_.write("SRC.PCX", source);
  const auto read_source = netpbm_check::read_mono_pcx(q_.host_path("SRC.PCX"));
  ASSERT_TRUE(read_source.has_value());
  // pamflip counts its angles counterclockwise, so a left turn is 90 and a right turn 270 degrees.
  for (const auto& [tail, flip] : {std::pair{"8 PIC L", "-r90"}, {"8 PIC R", "-r270"}}) {
    SCOPED_TRACE(tail);
    turned(source, tail);
    const auto ours = netpbm_check::read_mono_pcx(q_.host_path("PIC.PCX"));
    const auto theirs = netpbm_check::pamflip(*read_source, flip);
    ASSERT_TRUE(ours.has_value()) << "netpbm reads the turned image";
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(*ours, *theirs) << netpbm_check::sketch(*ours, 20);
    EXPECT_FALSE(q_.machine().exists("PIC.P_X"));
  }
}

// A standard file of 256 bytes a line or more (netpbm's, 2100 pixels wide:
// byte 67 is the high byte itself) is read with the bytes per line its width
// says; the suite's own form of the field stays readable (above).
TEST_F(QivoltRotateTest, StandardFilesOfLongLines) {
  std::string why;
  if (!netpbm_check::available(why)) GTEST_SKIP() << why;
  Bitmap picture = random_bitmap(2100, 24, 11);
  set_column(picture, 0);
  set_column(picture, 2099);
  ASSERT_TRUE(netpbm_check::write_pbm(q_.host_path("src.pbm"), picture));
  ASSERT_TRUE(netpbm_check::ppmtopcx(q_.host_path("src.pbm"), q_.host_path("SRC.PCX")));
  const std::string source = q_.read("SRC.PCX");
  ASSERT_EQ(le16(source, 66), 263) << "netpbm's standard field";
  for (const auto& [tail, flip] : {std::pair{"8 PIC L", "-r90"}, {"8 PIC R", "-r270"}}) {
    SCOPED_TRACE(tail);
    const Bitmap ours = read_mono_pcx_bytes(turned(source, tail));
    const auto theirs = netpbm_check::pamflip(picture, flip);
    ASSERT_TRUE(theirs.has_value());
    ASSERT_EQ(ours.width, theirs->width);
    // A right turn writes the padding columns of the last strip as blank rows.
    ASSERT_GE(ours.height, theirs->height);
    Bitmap first = ours;
    first.height = theirs->height;
    first.set.resize(static_cast<size_t>(first.width) * first.height);
    EXPECT_TRUE(first == *theirs) << netpbm_check::sketch(first, 20);
    EXPECT_TRUE(std::all_of(ours.set.begin() + static_cast<long>(first.set.size()), ours.set.end(),
                            [](uint8_t bit) { return bit == 0; }));
  }
}

TEST_F(QivoltRotateTest, AHundredPixelsWide) {
  Bitmap picture = random_bitmap(100, 40, 2);
  set_column(picture, 99);
  set_column(picture, 0);
  // Lines of 14 bytes hold 112 pixels, 12 more than the picture has, so the true width must be
  // taken from the data and not from the line length.
  const std::string source = mono_pcx(picture, 14);

  const std::string left = turned(source, "8 PIC L");
  // The 40 source rows become the width, so the right edge is 39 and a line takes 5 bytes.
  EXPECT_EQ(le16(left, 8), 39);
  EXPECT_EQ(le16(left, 10), 99) << "the 28 blank columns from pixel 100 are skipped";
  EXPECT_EQ(static_cast<uint8_t>(left[66]), 5);
  EXPECT_EQ(static_cast<uint8_t>(left[1]), 3);
  const Bitmap l = read_mono_pcx_bytes(left);
  ASSERT_EQ(l.height, 100);
  for (int r = 0; r < 100; ++r) {
    // In a left turn the last source column comes out on top: output row 0 is column 99, output
    // row 99 is column 0, and a source row becomes the output column of the same number.
    for (int c = 0; c < 40; ++c) ASSERT_EQ(l.at(c, r), picture.at(99 - r, c)) << r << "," << c;
  }

  const std::string right = turned(source, "8 PIC R");
  EXPECT_EQ(le16(right, 10), 127) << "rows for source columns 0 to 127";
  const Bitmap rt = read_mono_pcx_bytes(right);
  ASSERT_EQ(rt.height, 128);
  for (int r = 0; r < 128; ++r) {
    for (int c = 0; c < 40; ++c) {
      // The test of r comes first because the picture has no columns from 100 on; there the 28
      // extra rows must be blank. Within the picture, source row 39 lands in output column 0.
      const bool expected = r < 100 && picture.at(r, 39 - c);
      ASSERT_EQ(rt.at(c, r), expected) << r << "," << c;
    }
  }
}

TEST_F(QivoltRotateTest, ARightTurnPadsToWholeBytes) {
  Bitmap picture = random_bitmap(16, 10, 4);
  set_column(picture, 0);
  const Bitmap r = read_mono_pcx_bytes(turned(mono_pcx(picture), "8 PIC right"));
  ASSERT_EQ(r.width, 16) << "G = 2 for 10 rows";
  ASSERT_EQ(r.height, 128);
  for (int row = 0; row < 16; ++row) {
    for (int c = 0; c < 16; ++c) {
      // Ten rows need two bytes, 16 pixels, and the 6 spare ones go to the left: output column 6
      // shows source row 9 and column 15 shows row 0.
      const bool expected = c >= 6 && picture.at(row, 9 - (c - 6));
      ASSERT_EQ(r.at(c, row), expected) << "6 padding columns on the left; " << row << "," << c;
    }
  }
}

TEST_F(QivoltRotateTest, DirectionsFromTheCommandLine) {
  Bitmap picture = random_bitmap(20, 16, 9);
  set_column(picture, 0);
  set_column(picture, 19);
  const std::string source = mono_pcx(picture);
  const std::string left = turned(source, "8 PIC L");
  const std::string right = turned(source, "8 PIC R");
  // If both turns gave the same picture, the comparisons below could not tell the directions
  // apart.
  ASSERT_NE(left, right);
  // Letters count in either case, and here a word that does not name the right turn means left.
  for (const char* d : {"x", "2", "l"})
    EXPECT_EQ(turned(source, std::string("8 PIC ") + d), left) << d;
  EXPECT_EQ(turned(source, "8 PIC r"), right);
  Qivolt keyed("R");
  keyed.write("PIC.PCX", source);
  ASSERT_EQ(keyed.run("8 PIC"), 0);
  EXPECT_EQ(keyed.read("PIC.PCX"), right);
  EXPECT_NE(keyed.out().find("请选择: L--左转  R--右转"), std::string::npos);
}

TEST_F(QivoltRotateTest, TallImagesAreCut) {
  Bitmap picture = random_bitmap(16, 5000, 5);
  set_column(picture, 0);
  const std::string out = turned(mono_pcx(picture), "8 PIC L");
  // The 5000 rows are cut to 408 bytes of 8 pixels, 3264 in all, so the right edge is 3263.
  EXPECT_EQ(le16(out, 8), 3263) << "G = 408";
  // 408 is 0x198: the low byte 0x98 stands as usual, but the high part 1 is stored as 0x10 in the
  // next byte.
  EXPECT_EQ(static_cast<uint8_t>(out[66]), 0x98) << "the suite's form of 408";
  EXPECT_EQ(static_cast<uint8_t>(out[67]), 0x10);
  EXPECT_EQ(le16(out, 10), 15) << "the 112 blank columns right of the image are skipped";
}

TEST_F(QivoltRotateTest, NamesAndReadOnlySources) {
  Bitmap picture = random_bitmap(16, 8, 1);
  set_column(picture, 0);
  set_column(picture, 15);
  const std::string source = mono_pcx(picture);
  const std::string left = turned(source, "8 PIC L");
  q_.write("PIC.PCX", source);
  ::chmod(q_.host_path("PIC.PCX").c_str(), 0444);
  // The extension given is replaced, so PIC.BMP turns PIC.PCX. The output names the source and the
  // temporary file.
  ASSERT_EQ(q_.run("8 PIC.BMP L"), 0) << q_.out();
  EXPECT_EQ(q_.read("PIC.PCX"), left) << "a read-only source is replaced like any other";
  EXPECT_NE(q_.out().find("PIC.PCX\r\nPIC.P_X\r\n"), std::string::npos) << q_.out();
  EXPECT_FALSE(q_.machine().exists("PIC.P_X"));

  // A directory with a dot before the name keeps it.
  q_.machine().make_dir("SUB");
  q_.write("SUB/PIC.PCX", source);
  q_.machine().make_dir("SUB/DEEP");
  // The dots of the parent directory must not be taken for the start of an extension, which would
  // cut the path short.
  ASSERT_EQ(q_.run("8 SUB\\DEEP\\..\\PIC L"), 0) << q_.out();
  EXPECT_EQ(q_.read("SUB/PIC.PCX"), left);
}

TEST_F(QivoltRotateTest, SourcesThatStay) {
  Bitmap picture = random_bitmap(64, 30, 3);
  set_column(picture, 0);
  const std::string good = mono_pcx(picture);
  std::string four_planes = good;
  four_planes[65] = 4;
  // One plane of 8 bits a pixel: a 256-colour image, which the 1-bit
  // turn made into nonsense and put in place of the original.
  std::string eight_bits = good;
  eight_bits[3] = 8;
  std::string two_bits = good;
  two_bits[3] = 2;
  std::string short_header = good.substr(0, 60);
  std::string cut_inside_a_row = good.substr(0, good.size() - 3);
  const struct {
    const char* what;
    std::string source;
    std::string keys;
    const char* tail;
    int code;
    const char* message;
  } cases[] = {
      {"four planes", four_planes, "", "8 PIC L", 0, "\r\n    程序结束\r\n"},
      {"256 colours in one plane", eight_bits, "", "8 PIC L", 8,
       "图象文件不是单色(每象素1位)图象,原文件未改动,程序结束"},
      {"two bits a pixel", two_bits, "", "8 PIC R", 8,
       "图象文件不是单色(每象素1位)图象,原文件未改动,程序结束"},
      {"Esc at the question", good, "{Esc}", "8 PIC", 0, "\r\n    程序结束\r\n"},
      {"a header cut short", short_header, "", "8 PIC L", 6,
       "图象文件不完整,原文件未改动,程序结束"},
      {"data cut inside a row", cut_inside_a_row, "", "8 PIC L", 6,
       "图象文件不完整,原文件未改动,程序结束"},
      {"no rows at all", good.substr(0, 128), "", "8 PIC L", 6,
       "图象文件不完整,原文件未改动,程序结束"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Qivolt q(c.keys);
    q.write("PIC.PCX", c.source);
    EXPECT_EQ(q.run(c.tail), c.code) << q.out();
    EXPECT_NE(q.out().find(c.message), std::string::npos) << q.out();
    EXPECT_EQ(q.read("PIC.PCX"), c.source);
    EXPECT_FALSE(q.machine().exists("PIC.P_X"));
  }
  EXPECT_EQ(q_.run("8 NONE L"), 1);
  EXPECT_NE(q_.out().find("源文件不存在,"), std::string::npos);
}

TEST(QivoltRotateDriveTest, NoRoomForTheTemporaryFile) {
  qivo_test::Options options;
  options.drives = {{'D', pc::DriveKind::cdrom}};
  Qivolt q("", options);
  Bitmap picture = random_bitmap(16, 8, 1);
  const std::string source = mono_pcx(picture);
  q.write("PIC.PCX", source, 'D');
  // The picture is on a drive that takes no new file, so the temporary file cannot be made. No
  // direction and no keys are given: the run must end with code 2 before it asks for one.
  EXPECT_EQ(q.run("8 D:PIC"), 2) << q.out();
  EXPECT_EQ(q.out().find("请选择"), std::string::npos) << "it ends before the question";
  EXPECT_EQ(q.read("PIC.PCX", 'D'), source);
}

using qivo_test::FileSizeLimit;

TEST_F(QivoltRotateTest, AFullDriveKeepsTheSource) {
  const Bitmap picture = random_bitmap(800, 400, 12);
  const std::string source = mono_pcx(picture);
  q_.write("PIC.PCX", source);
  int code = 0;
  {
    // Random pixels hardly compress, so the turned picture is about as large as the source, and
    // half of that size makes the write fail partway.
    FileSizeLimit full(source.size() / 2);
    code = q_.run("8 PIC L");
  }
  EXPECT_EQ(code, 5) << q_.out();
  EXPECT_NE(q_.out().find("写文件失败,原文件未改动,程序结束"), std::string::npos);
  EXPECT_EQ(q_.read("PIC.PCX"), source);
  EXPECT_FALSE(q_.machine().exists("PIC.P_X"));
}

}  // namespace
}  // namespace toolbox_test
