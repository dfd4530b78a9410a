// PCXMONO in a machine of its own: the pattern file, the messages and exit
// codes, the output header and rows byte by byte, damaged and refused
// sources, full drives, and netpbm reading the result of a 16-colour image
// made by netpbm.
#include "pcxmono/pcxmono.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/pcx.h"
#include "formats/tests/netpbm_check.h"
#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "tests/harness/crash.h"
#include "tests/harness/file_size_limit.h"
#include "tests/harness/harness.h"

namespace pcxmono {
namespace {

using Bytes = std::vector<uint8_t>;
using qivo_test::gb;

// Colour 0 white, colour 15 black, colour 1 a diagonal, colour 2 the left
// half; the others have no group (white).
constexpr const char* TEST_PATTERNS =
    "white\r\n....\r\n....\r\n....\r\n....\r\n"
    "diagonal\r\n#...\r\n.#..\r\n..#.\r\n...#\r\n"
    "left half\r\n##..\r\n##\r\n##..\r\n##..\r\n";

std::string full_patterns() {
  std::string text = TEST_PATTERNS;
  // Groups count by position: twelve blank ones for colours 3 to 14 put the black group at colour
  // 15.
  for (int colour = 3; colour < 15; ++colour) text += "none\r\n....\r\n....\r\n....\r\n....\r\n";
  return text + "black\r\n####\r\n####\r\n####\r\n####\r\n";
}

std::string as_string(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A 16-colour PCX (four planes of one bit) of the given colours, coded with
// the suite's encoder; `bytes_per_line` 0 means the least that holds a row.
std::string sixteen_colour_pcx(int width, int height, const std::function<int(int, int)>& colour,
                               int bytes_per_line = 0) {
  // Rounds up to whole bytes: 3 pixels take 1 byte, 37 take 5.
  if (bytes_per_line == 0) bytes_per_line = (width + 7) / 8;
  // Xmin and Ymin stay 0, so the greatest coordinates are the width and height less one.
  formats::PcxHeaderBytes header{};
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = 1;
  formats::set_pcx_u16(header, formats::PCX_OFFSET_XMAX, static_cast<uint16_t>(width - 1));
  formats::set_pcx_u16(header, formats::PCX_OFFSET_YMAX, static_cast<uint16_t>(height - 1));
  header[formats::PCX_OFFSET_PLANES] = 4;
  formats::set_pcx_bytes_per_line(header, static_cast<uint16_t>(bytes_per_line));
  Bytes file(header.begin(), header.end());
  for (int y = 0; y < height; ++y) {
    // Each plane line is coded by itself, so no run passes from one into the next, which the
    // converter would take as the end of the usable data.
    for (int p = 0; p < 4; ++p) {
      Bytes plane(static_cast<size_t>(bytes_per_line), 0);
      for (int x = 0; x < width; ++x) {
        if ((colour(x, y) >> p) & 1)
          plane[x / 8] = static_cast<uint8_t>(plane[x / 8] | 0x80 >> (x % 8));
      }
      // A PCX byte takes at most two coded bytes, a count and a value, so twice the plane is
      // enough room; the resize then cuts to what was used.
      Bytes coded(plane.size() * 2);
      coded.resize(static_cast<size_t>(
          formats::encode_pcx_line(coded.data(), plane.data(), bytes_per_line)));
      file.insert(file.end(), coded.begin(), coded.end());
    }
  }
  return as_string(file);
}

// The output rows decoded from a PCXMONO result.
std::vector<Bytes> output_rows(const std::string& file, int bytes_per_line) {
  std::vector<Bytes> rows;
  formats::PcxMemorySource source(
      std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())
          .subspan(formats::PCX_HEADER_SIZE));
  // The rows are counted by decoding until a line fails, not taken from the header, so a wrong
  // Ymax cannot hide missing or extra rows. The file must hold at least the header, or subspan has
  // no valid start.
  for (;;) {
    Bytes row(static_cast<size_t>(bytes_per_line));
    if (formats::decode_pcx_line(source, row.data(), bytes_per_line) != 0) break;
    rows.push_back(row);
  }
  return rows;
}

// The pattern file the build puts beside the program.
std::string shipped_pad() {
  // A file that cannot be opened gives an empty string; the tests notice it by the patterns then
  // being all white.
  std::ifstream in(PCXMONO_SHIPPED_PAD, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t le16(const std::string& bytes, size_t at) {
  // The casts to uint8_t keep a byte of 0x80 or more from being widened as a negative char and
  // spoiling the other half.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

class PcxmonoTest : public ::testing::Test {
 protected:
  // The options are taken here because the machine is built from them; a derived fixture can add
  // drives in no later step.
  explicit PcxmonoTest(qivo_test::Options options = {}) : tm_(std::move(options)) {
    tm_.add_programs(register_pcxmono);
  }
  // Drive Q is where the program looks for its patterns. Tests that need other patterns, or none,
  // overwrite or delete this file afterwards.
  void SetUp() override { tm_.write_file("PCXMONO.PAD", full_patterns(), 'Q'); }
  int run(const std::string& tail) {
    tm_.clear_output();
    return tm_.run_program("PCXMONO.EXE", tail);
  }
  qivo_test::TestMachine tm_;
};

TEST(DotPatternTest, GroupsAndShortLines) {
  qivo_test::TestMachine tm;
  // The fourth group, colour 3, has a title and one row only, so the file ends in the middle of
  // it.
  tm.write_file("P.PAD", std::string(TEST_PATTERNS) + "cut short\r\n#.#.\r\n");
  tm.run([](pc::Process& process) {
    auto file = pc::Stream::open(process.machine().dos(), "P.PAD", "rb");
    const DotPatterns p = read_dot_patterns(*file);
    EXPECT_EQ(p[0], (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // The diagonal's dot moves right one place a row: 8, 4, 2, 1.
    EXPECT_EQ(p[1], (std::array<uint8_t, 4>{8, 4, 2, 1}));
    EXPECT_EQ(p[2], (std::array<uint8_t, 4>{12, 12, 12, 12})) << "a short line: missing dots white";
    EXPECT_EQ(p[3], (std::array<uint8_t, 4>{10, 0, 0, 0})) << "a group cut short keeps its rows";
    EXPECT_EQ(p[15], (std::array<uint8_t, 4>{0, 0, 0, 0}));
    return 0;
  });
}

TEST_F(PcxmonoTest, UsageAndMissingFiles) {
  EXPECT_EQ(run("ONE"), 9);
  EXPECT_EQ(tm_.out(),
            gb("本程序用于将16色PCX图象变成8倍单色PCX\r\n用法: PCXMONO 原文件名 新文件名\r\n"));

  EXPECT_EQ(run("NONE OUT"), 1);
  EXPECT_EQ(tm_.out(), gb("NONE.PCX  不存在\r\n"));
  EXPECT_FALSE(tm_.exists("OUT.PCX"));

  // The source is missing here too, yet only the pattern file is named: it is looked for first.
  std::filesystem::remove(tm_.host_dir('Q') + "/PCXMONO.PAD");
  EXPECT_EQ(run("NONE OUT"), 0) << "no pattern file is no failure";
  EXPECT_EQ(tm_.out(), gb("Q:\\PCXMONO.PAD 不存在 \r\n"));
}

TEST_F(PcxmonoTest, ThreePixelsWide) {
  // Row 0: colours 15, 0, 1; row 1: 1, 15, 0.
  const int colours[2][3] = {{15, 0, 1}, {1, 15, 0}};
  tm_.write_file("PIC.PCX", sixteen_colour_pcx(3, 2, [&](int x, int y) { return colours[y][x]; }));
  ASSERT_EQ(run("PIC.PCX OUT"), 0) << tm_.out();
  EXPECT_EQ(tm_.out(), "");
  const std::string out = tm_.read_file("OUT.PCX");
  ASSERT_GE(out.size(), 128u);
  // Three pixels make 12 dots, but the header's width counts whole bytes: 2 bytes are 16 dots. Two
  // source rows make 8 output rows, hence Ymax 7.
  formats::PcxHeaderBytes expected = formats::make_mono_pcx_header(formats::PCX_VERSION_MONO, 2, 7);
  EXPECT_EQ(out.substr(0, 128), std::string(expected.begin(), expected.end()))
      << "Xmax 15, the true Ymax 7, 2 bytes a line";
  const std::vector<Bytes> rows = output_rows(out, 2);
  const std::vector<Bytes> want = {
      {0xF0, 0x80}, {0xF0, 0x40}, {0xF0, 0x20}, {0xF0, 0x10},  // 15 0 | 1 -
      {0x8F, 0x00}, {0x4F, 0x00}, {0x2F, 0x00}, {0x1F, 0x00},  // 1 15 | 0 -
  };
  EXPECT_EQ(rows, want);
}

TEST_F(PcxmonoTest, RefusedImages) {
  std::string why;
  if (!netpbm_check::available(why)) GTEST_SKIP() << why;
  const std::string dir = tm_.host_dir('C') + "/";
  netpbm_check::Pixmap two{4, 2, {0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0}};
  netpbm_check::Pixmap many{20, 20, {}};
  // The factor is odd, so all 400 values differ even in their low 24 bits, far too many colours
  // for four planes of one bit.
  for (uint32_t i = 0; i < 400; ++i) many.rgb.push_back(i * 0x010203);
  ASSERT_TRUE(netpbm_check::write_ppm(dir + "two.ppm", two));
  ASSERT_TRUE(netpbm_check::write_ppm(dir + "many.ppm", many));
  ASSERT_TRUE(netpbm_check::ppmtopcx(dir + "two.ppm", dir + "TWO.PCX"));
  ASSERT_TRUE(netpbm_check::ppmtopcx(dir + "many.ppm", dir + "MANY.PCX"));
  // Sixty bytes are less than the 128 of a header, so the read itself comes up short.
  tm_.write_file("SHORT.PCX", std::string(60, '\x0A'));
  for (const char* name : {"TWO", "MANY", "SHORT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(std::string(name) + " OUT"), 2);
    EXPECT_EQ(tm_.out(), gb("文件不是16色图象\r\n"));
    EXPECT_FALSE(tm_.exists("OUT.PCX"));
    // The work file is opened before the source header is read, so a refusal has to take it away
    // again.
    EXPECT_FALSE(tm_.exists("OUT.$$$"));
  }
}

TEST_F(PcxmonoTest, ARunAcrossAPlaneLineStopsTheConversion) {
  // Three rows of a 16-pixel image; the third row's first plane line has a
  // run that crosses into the next plane line.
  std::string file = sixteen_colour_pcx(16, 2, [](int, int) { return 15; });
  // C3 is a run of three, while 16 pixels fill just two bytes a plane. The length is given because
  // the text holds a NUL.
  file += std::string("\xC3\x00", 2);  // three bytes where the line holds two
  // Two bytes for each of the other three planes, so the row has enough data and the crossing run
  // alone is at fault.
  file += std::string(6, '\0');
  formats::PcxHeaderBytes h;
  std::copy_n(file.begin(), 128, h.begin());
  // Ymax 2 announces three rows; without it the converter would stop after two and never reach the
  // damaged one.
  formats::set_pcx_u16(h, formats::PCX_OFFSET_YMAX, 2);
  file.replace(0, 128, std::string(h.begin(), h.end()));
  tm_.write_file("PIC.PCX", file);
  ASSERT_EQ(run("PIC OUT"), 0);
  const std::string out = tm_.read_file("OUT.PCX");
  EXPECT_EQ(le16(out, 10), 7) << "the rows converted: 2 x 4";
  // Colour 15 is solid black, and 16 pixels at two a byte give 8 bytes of FF in each of the 8
  // rows.
  EXPECT_EQ(output_rows(out, 8), std::vector<Bytes>(8, Bytes(8, 0xFF)));
}

// An image of which not one row decodes is no image: nothing is written and
// the run does not end as done.
TEST_F(PcxmonoTest, NoRowDecodedIsNoImage) {
  const std::string whole = sixteen_colour_pcx(16, 2, [](int, int) { return 15; });
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"the data end with the header", whole.substr(0, 128)},
      {"the first plane line is cut short", whole.substr(0, 129)},
      {"a window of no width",
       [&] {
         std::string f = whole;
         f[formats::PCX_OFFSET_XMIN] = 20;
         return f;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tm_.write_file("PIC.PCX", c.file);
    EXPECT_EQ(run("PIC OUT"), 3);
    EXPECT_EQ(tm_.out(), gb("图象文件不完整\r\n"));
    EXPECT_FALSE(tm_.exists("OUT.PCX"));
    EXPECT_FALSE(tm_.exists("OUT.$$$"));
  }
}

TEST_F(PcxmonoTest, SourceAndTargetOneFile) {
  const std::string source = sixteen_colour_pcx(2, 1, [](int x, int) { return x == 0 ? 15 : 0; });
  tm_.write_file("PIC.PCX", source);
  // The source is still being read while the output grows under PIC.$$$; the name PIC.PCX changes
  // hands only after the source is closed.
  ASSERT_EQ(run("PIC PIC"), 0) << tm_.out();
  const std::string out = tm_.read_file("PIC.PCX");
  EXPECT_EQ(output_rows(out, 1), std::vector<Bytes>(4, Bytes{0xF0}));
  EXPECT_FALSE(tm_.exists("PIC.$$$"));
}

using qivo_test::FileSizeLimit;

TEST_F(PcxmonoTest, AFullDriveKeepsTheOldTarget) {
  // The fixed seed gives the same picture every time. Random colours leave few long runs, so the
  // output, 800 rows of 150 bytes before coding, still passes the limit of 20000.
  std::mt19937 random(1);
  tm_.write_file("PIC.PCX", sixteen_colour_pcx(300, 200, [&](int, int) {
                   return static_cast<int>(random() % 16);
                 }));
  tm_.write_file("OUT.PCX", "the old target");
  int code = 0;
  {
    // The limit covers the run alone: the source and the old target are written before it, and the
    // checks come after its scope ends.
    FileSizeLimit full(20000);
    code = run("PIC OUT");
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(tm_.out(), gb("OUT.PCX  写盘失败\r\n"));
  EXPECT_EQ(tm_.read_file("OUT.PCX"), "the old target");
  EXPECT_FALSE(tm_.exists("OUT.$$$"));
}

class PcxmonoReadOnlyTest : public PcxmonoTest {
 protected:
  static qivo_test::Options with_cdrom() {
    qivo_test::Options options;
    options.drives = {{'D', pc::DriveKind::cdrom}};
    return options;
  }
  // The CD-ROM drive has to be among the options handed to the base, which builds the machine.
  PcxmonoReadOnlyTest() : PcxmonoTest(with_cdrom()) {}
};

TEST_F(PcxmonoReadOnlyTest, ATargetThatCannotBeCreated) {
  tm_.write_file("PIC.PCX", sixteen_colour_pcx(2, 1, [](int, int) { return 1; }));
  // The source exists on the usual drive, so exit code 1 can come only from the target on the
  // read-only one.
  EXPECT_EQ(run("PIC D:OUT"), 1);
  EXPECT_EQ(tm_.out(), gb("D:OUT.PCX  不能创建\r\n"));
}

// A directory of the target's name: refused before anything is written, and
// no work file is left beside it (DIRX.$$$ stayed behind).
TEST_F(PcxmonoTest, ATargetNameThatIsADirectoryLeavesNothing) {
  tm_.write_file("PIC.PCX", sixteen_colour_pcx(2, 1, [](int, int) { return 1; }));
  tm_.make_dir("DIRX.PCX");
  EXPECT_EQ(run("PIC DIRX"), 1);
  EXPECT_EQ(tm_.out(), gb("DIRX.PCX  不能创建\r\n"));
  EXPECT_FALSE(tm_.exists("DIRX.$$$"));
  EXPECT_EQ(qivo_test::files_on(tm_).size(), 1u) << "only the source";
}

// netpbm makes a 16-colour image, PCXMONO with the shipped patterns turns it
// into dots, netpbm reads the dots: each pixel's block is its colour's
// pattern. Also for a standard file of 256 bytes a plane line or more
// (bytes 66-67 read as the standard field, as its width says) and for one
// whose window starts at (1,1) (its size from the window, no padding pixel
// as a column of colour 0, no row more than the data hold).
TEST_F(PcxmonoTest, NetpbmReadsTheDotsOfANetpbmImage) {
  std::string why;
  if (!netpbm_check::available(why)) GTEST_SKIP() << why;
  tm_.write_file("PCXMONO.PAD", shipped_pad(), 'Q');
  constexpr uint32_t VGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const struct {
    int width, height;
    const char* options;
  } cases[] = {
      {37, 21, ""},
      {2048, 3, "-planes 4"},
      {2101, 2, "-planes 4"},
      {45, 6, "-planes 4 -xpos 1 -ypos 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.options);
    const int width = c.width, height = c.height;
    netpbm_check::Pixmap picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture.rgb.push_back(VGA[(x / 3 + y * 5) % 16]);
    }
    const std::string dir = tm_.host_dir('C') + "/";
    ASSERT_TRUE(netpbm_check::write_ppm(dir + "pic.ppm", picture));
    ASSERT_TRUE(netpbm_check::ppmtopcx(dir + "pic.ppm", dir + "PIC.PCX", c.options));
    ASSERT_EQ(run("PIC OUT"), 0) << tm_.out();

    // The colour index of each pixel is its place in the source's palette.
    const std::string source = tm_.read_file("PIC.PCX");
    ASSERT_EQ(static_cast<uint8_t>(source[65]), 4) << "netpbm made four planes";
    const auto index_of = [&](uint32_t rgb) {
      for (int i = 0; i < 16; ++i) {
        const auto k = [&](int n) { return static_cast<uint8_t>(source[16 + 3 * i + n]); };
        if ((static_cast<uint32_t>(k(0)) << 16 | static_cast<uint32_t>(k(1)) << 8 | k(2)) == rgb)
          return i;
      }
      return -1;
    };
    auto pad = pc::Stream::open(tm_.machine().dos(), "Q:\\PCXMONO.PAD", "rb");
    const DotPatterns patterns = read_dot_patterns(*pad);
    const int out_bytes = (width + 1) / 2;
    netpbm_check::Bitmap expected{8 * out_bytes, 4 * height, {}};
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        bool dot = false;
        if (x / 4 < width) {
          const int colour = index_of(picture.rgb[static_cast<size_t>(y / 4 * width + x / 4)]);
          dot = (patterns[colour][y % 4] >> (3 - x % 4)) & 1;
        }
        expected.set.push_back(dot ? 1 : 0);
      }
    }
    const std::string out = tm_.read_file("OUT.PCX");
    EXPECT_EQ(le16(out, 8), 8 * out_bytes - 1);
    EXPECT_EQ(le16(out, 10), 4 * height - 1);
    // From 256 bytes a line on only the suite's readers read the result.
    std::optional<netpbm_check::Bitmap> read;
    if (out_bytes < 256) {
      read = netpbm_check::read_mono_pcx(dir + "OUT.PCX");
    } else {
      read = netpbm_check::Bitmap{8 * out_bytes, 0, {}};
      for (const Bytes& row : output_rows(out, out_bytes)) {
        ++read->height;
        for (int x = 0; x < read->width; ++x) read->set.push_back(row[x / 8] >> (7 - x % 8) & 1);
      }
    }
    ASSERT_TRUE(read.has_value()) << "netpbm reads the result";
    EXPECT_TRUE(*read == expected) << netpbm_check::sketch(*read) << "\nexpected\n"
                                   << netpbm_check::sketch(expected);
  }
}

TEST(ShippedPatternTest, SixteenShadesFromWhiteToBlack) {
  qivo_test::TestMachine tm;
  tm.write_file("PCXMONO.PAD", shipped_pad());
  tm.run([](pc::Process& process) {
    auto pad = pc::Stream::open(process.machine().dos(), "PCXMONO.PAD", "rb");
    EXPECT_TRUE(pad != nullptr);
    // The lambda returns an int, so an ASSERT, which returns no value, cannot be used; the return
    // keeps a null stream from being read.
    if (!pad) return 1;
    const DotPatterns p = read_dot_patterns(*pad);
    const auto dots = [&](int colour) {
      int n = 0;
      for (uint8_t row : p[colour]) n += std::popcount(row);
      return n;
    };
    // Here the colours are numbered as on a VGA, 15 white and 0 black, the other way round from
    // the test patterns above.
    EXPECT_EQ(dots(15), 0) << "white";
    EXPECT_EQ(dots(0), 16) << "black";
    std::vector<int> counts;
    for (int c = 0; c < 16; ++c) counts.push_back(dots(c));
    std::sort(counts.begin(), counts.end());
    // After sorting, equal counts would be neighbours, so finding no equal pair proves that the 16
    // counts all differ.
    EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end()) << "16 shades";
    // Brighter colours get fewer dots: yellow < light grey < dark grey < blue.
    EXPECT_LT(dots(14), dots(7));
    EXPECT_LT(dots(7), dots(8));
    EXPECT_LT(dots(8), dots(1));
    return 0;
  });
}

}  // namespace
}  // namespace pcxmono
