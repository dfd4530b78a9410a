// Embedded images on the port: PCX files written through the suite's PCX
// coding (and read back by netpbm), the raw layouts, and images that are
// missing, cut short or lie about their size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "formats/pcx.h"
#include "pclprint/tests/qivopcl_fixture.h"

namespace qivopcl_test {
namespace {

using Rows = std::vector<std::vector<uint8_t>>;

// Row y, byte x is 0xF0 where x + y divides by 3, else x * 7 + y, so neighbouring rows and bytes
// differ and a shifted row or column shows up in a comparison. 0xF0 has its two top bits set,
// which PCX can only store as a run, so both coded and plain bytes occur. Row 0 starts F0 07 0E
// F0. There must be at least one byte a row, since the last one is overwritten.
Rows pattern(int bytes, int rows) {
  Rows r(static_cast<size_t>(rows), std::vector<uint8_t>(static_cast<size_t>(bytes), 0));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < bytes; ++x) {
      r[y][x] = static_cast<uint8_t>((x + y) % 3 == 0 ? 0xF0 : (x * 7 + y) & 0xFF);
    }
    r[y][static_cast<size_t>(bytes - 1)] = 0;  // a trailing zero the printer drops
  }
  return r;
}

// Builds a whole file in memory: the header, then each row coded on its own. The line length in
// the header is a separate argument from the real row length, so that a test can make the two
// disagree. The real length comes from the first row, so there must be one, and the others must be
// as long.
std::string mono_pcx(const Rows& rows, int header_bytes_per_line) {
  const int bytes = static_cast<int>(rows[0].size());
  formats::PcxHeaderBytes header = formats::make_mono_pcx_header(
      formats::PCX_VERSION_MONO, static_cast<uint16_t>(header_bytes_per_line),
      static_cast<uint16_t>(rows.size() - 1));
  std::string file(header.begin(), header.end());
  // One buffer of the greatest coded length serves every row; only the n bytes the coder reports
  // are appended.
  std::vector<uint8_t> coded(static_cast<size_t>(formats::pcx_encoded_max(bytes)));
  for (const auto& row : rows) {
    const int n = formats::encode_pcx_line(coded.data(), row.data(), bytes);
    file.append(reinterpret_cast<const char*>(coded.data()), static_cast<size_t>(n));
  }
  return file;
}

// What one run leaves behind, held by value because the machine is gone when the helper returns.
// The rows are the raster data in the order sent, taken from the port bytes and not from an
// interpreted page.
struct Printed {
  int code = -1;
  std::string port;
  std::string out;
  std::vector<std::string> rows;
  pcl_test::PclParse parse;
};

// Prints the escape between two pieces of text on a machine of its own, so tests can reuse an
// image name. An empty image string means that no file is written, which is how the missing image
// is made. The default options leave out /F, because raster rows go to the port and not into
// QIVO.PCL.
Printed print_with_image(const std::string& image_name, const std::string& image,
                         const std::string& escape, const std::string& options = "/NP") {
  Qivopcl q;
  q.machine().set_variable("QIVO_LPT1", q.machine().host_dir() + "/LPT1.OUT");
  if (!image.empty()) q.machine().write_file(image_name, image);
  Printed p;
  p.code = q.print(doc("图：" + escape + "\r\n后\r\n"), options);
  p.port = q.machine().printer_output();
  p.out = q.out();
  p.parse = pcl_test::parse_pcl(q.machine().printer_output());
  for (const auto& t : p.parse.tokens) {
    if (t.kind == pcl_test::PclToken::RASTER_ROW) p.rows.push_back(t.bytes);
  }
  return p;
}

// The expected form of a row as sent: zeros at the end are dropped, zeros at the start or in the
// middle stay, and a row of zeros alone becomes empty.
std::string without_trailing_zeros(const std::vector<uint8_t>& row) {
  std::string s(row.begin(), row.end());
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// The picture netpbm reads from a PCX file: for each row, whether each
// pixel is black. Empty when netpbm is not there.
std::vector<std::vector<bool>> netpbm_black_pixels(const std::string& host_path) {
  std::vector<std::vector<bool>> picture;
  const std::string command = "pcxtoppm '" + host_path + "' 2>/dev/null | pnmtopnm -plain";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return picture;
  char magic[3] = {};
  int width = 0, height = 0, maxval = 0;
  // popen succeeds even when the shell cannot find the tools; the missing header then fails this
  // test and the picture stays empty, which the caller takes as netpbm not being there.
  if (std::fscanf(pipe, "%2s %d %d %d", magic, &width, &height, &maxval) == 4 &&
      std::string(magic) == "P3") {
    for (int y = 0; y < height; ++y) {
      std::vector<bool> row;
      for (int x = 0; x < width; ++x) {
        int r = 0, g = 0, b = 0;
        if (std::fscanf(pipe, "%d %d %d", &r, &g, &b) != 3) break;
        row.push_back(r + g + b == 0);
      }
      picture.push_back(row);
    }
  }
  pclose(pipe);
  return picture;
}

// Pixel x of a row, the highest bit of a byte being the leftmost: x = 10 is bit 0x20 of byte 1.
// Pixels past the end read as 0, since the printer drops trailing zeros: of 96 pixels a row, the
// last eight have no byte here.
bool bit(const std::string& row, size_t x) {
  return x / 8 < row.size() && (static_cast<uint8_t>(row[x / 8]) & (0x80 >> (x % 8))) != 0;
}

TEST(QivopclImages, PcxRowsAreWhatNetpbmSees) {
  const Rows rows = pattern(12, 9);
  const std::string pcx = mono_pcx(rows, 12);
  const Printed p = print_with_image("LOGO.PCX", pcx, "^&(LOGO.PCX)");
  ASSERT_EQ(p.code, 0) << p.out;
  for (const std::string& e : p.parse.errors) ADD_FAILURE() << e;
  // Must stop the test on a mismatch, since the loops below index both lists by the same number.
  ASSERT_EQ(p.rows.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(p.rows[i], without_trailing_zeros(rows[i]));
  EXPECT_NE(p.out.find("输出图象LOGO.PCX"), std::string::npos);

  const std::string host = ::testing::TempDir() + "/qivopcl_logo.pcx";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // pcxtoppm opens it.
  std::ofstream(host, std::ios::binary) << pcx;
  const auto picture = netpbm_black_pixels(host);
  if (picture.empty()) GTEST_SKIP() << "netpbm (pcxtoppm) is not installed";
  ASSERT_EQ(picture.size(), rows.size());
  for (size_t y = 0; y < picture.size(); ++y) {
    for (size_t x = 0; x < picture[y].size(); ++x) {
      // The printer blackens every 1 bit, which netpbm shows white (the
      // escape's invert flag prints the picture as it looks).
      EXPECT_EQ(bit(p.rows[y], x), !picture[y][x]) << "pixel " << x << "," << y;
    }
  }
}

// The numbers after the name are rows to skip, bytes to skip, rows, bytes and a mode. A byte count
// of 0 takes the whole line and a negative one mirrors it; mode 1 inverts and mode 2 doubles.
TEST(QivopclImages, EscapeNumbersCutMirrorInvertAndDouble) {
  const Rows rows = pattern(12, 9);
  const std::string pcx = mono_pcx(rows, 12);
  // Skip 2 rows and 3 bytes, print 4 rows of 5 bytes.
  const Printed cut = print_with_image("A.PCX", pcx, "^&(A.PCX,2,3,4,5)");
  ASSERT_EQ(cut.rows.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t> part(rows[i + 2].begin() + 3, rows[i + 2].begin() + 8);
    EXPECT_EQ(cut.rows[i], without_trailing_zeros(part));
  }
  // Inverted: the trailing zero byte becomes 0xFF and stays.
  const Printed inverted = print_with_image("A.PCX", pcx, "^&(A.PCX,0,0,1,0,1)");
  ASSERT_EQ(inverted.rows.size(), 1u);
  EXPECT_EQ(inverted.rows[0].size(), 12u);
  // The complement is computed as an int, so it is cut back to a byte before comparing: 0xF0 gives
  // 0x0F.
  EXPECT_EQ(static_cast<uint8_t>(inverted.rows[0][0]), static_cast<uint8_t>(~rows[0][0]));
  // Mirrored: the row read from its end, each byte's bits reversed.
  const Printed mirrored = print_with_image("A.PCX", pcx, "^&(A.PCX,0,0,1,-12)");
  ASSERT_EQ(mirrored.rows.size(), 1u);
  uint8_t reversed = 0;
  // Byte 10 of row 0 is 70, or 0x46, which reversed is 0x62. It comes second in the mirrored row,
  // after the zero from byte 11, which is now leading and therefore kept.
  for (int k = 0; k < 8; ++k)
    reversed = static_cast<uint8_t>(reversed | (((rows[0][10] >> k) & 1) << (7 - k)));
  EXPECT_EQ(static_cast<uint8_t>(mirrored.rows[0][0]), 0);
  EXPECT_EQ(static_cast<uint8_t>(mirrored.rows[0][1]), reversed);
  // Doubled: twice the rows, twice the bytes.
  const Printed doubled = print_with_image("A.PCX", pcx, "^&(A.PCX,0,0,2,0,2)");
  // Two source rows give four. The first byte 0xF0 has each bit written twice, which makes 0xFF
  // 0x00.
  ASSERT_EQ(doubled.rows.size(), 4u);
  EXPECT_EQ(doubled.rows[0], doubled.rows[1]);
  EXPECT_EQ(static_cast<uint8_t>(doubled.rows[0][0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(doubled.rows[0][1]), 0x00);
}

TEST(QivopclImages, ResolutionOfTheOption) {
  const std::string pcx = mono_pcx(pattern(12, 3), 12);
  const Printed standard = print_with_image("A.PCX", pcx, "^&(A.PCX)");
  // The whole run of commands is matched at once, so their order counts too.
  EXPECT_NE(standard.port.find("\x1b*v0T\x1b*t300R\x1b*r0F\x1b*r1A\x1b*b0Y\x1b*b0m"),
            std::string::npos);
  const Printed fine = print_with_image("A.PCX", pcx, "^&(A.PCX)", "/NP/DPI=150");
  EXPECT_NE(fine.port.find("\x1b*t150R"), std::string::npos);
}

TEST(QivopclImages, WideLinesOfTheSuitesHeaderForm) {
  // Byte 67 = 0x10: 256 more bytes per line than byte 66 says.
  Rows rows(3, std::vector<uint8_t>(266, 0xFF));
  // 266 is 256 + 10. An ordinary little-endian field would have 0x01 in byte 67. The rows are all
  // 0xFF, so nothing is trimmed and the printed size shows the full line length.
  std::string pcx = mono_pcx(rows, 266);
  EXPECT_EQ(static_cast<uint8_t>(pcx[67]), 0x10);
  const Printed p = print_with_image("W.PCX", pcx, "^&(W.PCX)");
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(p.rows[0].size(), 266u);
}

TEST(QivopclImages, RawLayouts) {
  // Layout 1: pixel width at offset 0, rows from offset 4.
  std::string raw1("\x30\x00\x00\x00", 4);
  // The width 0x30 is 48 pixels, so a row takes 6 bytes, of which the two zeros at the end are not
  // sent. The explicit lengths keep the zero bytes in the strings.
  for (int i = 0; i < 5; ++i) raw1 += std::string("\x81\x42\x24\x18\x00\x00", 6);
  const Printed one = print_with_image("A.IMG", raw1, "^&(A.IMG,0,0,0,0,0,1)");
  ASSERT_EQ(one.rows.size(), 5u);
  EXPECT_EQ(one.rows[0], std::string("\x81\x42\x24\x18"));
  // Any other sixth number is the row length itself, from the seventh on.
  const Printed other = print_with_image("A.IMG", raw1, "^&(A.IMG,0,0,2,0,0,6,4)");
  ASSERT_EQ(other.rows.size(), 2u);
  EXPECT_EQ(other.rows[1], std::string("\x81\x42\x24\x18"));
  // Four planes a row, ORed; the high byte picks planes (0x02: plane 1).
  const std::string planes(
      "\x80\0\0\0\0\0"
      "\x40\0\0\0\0\0"
      "\x20\0\0\0\0\0"
      "\x10\0\0\0\0\x01",
      24);
  // The fifth number, 4, is the plane count and the sixth, 6, the bytes per plane. The first bytes
  // 80, 40, 20 and 10 OR to F0, and the 01 ending the last plane keeps the zeros between.
  const Printed ored = print_with_image("P.IMG", planes, "^&(P.IMG,0,0,1,0,4,6)");
  ASSERT_EQ(ored.rows.size(), 1u);
  EXPECT_EQ(ored.rows[0], std::string("\xF0\0\0\0\0\x01", 6));
  // 516 is 0x0204: four planes in the low byte, the mask 0x02 in the high one.
  const Printed picked = print_with_image("P.IMG", planes, "^&(P.IMG,0,0,1,0,516,6)");
  ASSERT_EQ(picked.rows.size(), 1u);
  EXPECT_EQ(picked.rows[0], std::string("\x40"));
  // One byte per pixel, packed 8 to 1.
  std::string bytes_per_pixel(16, '\0');
  bytes_per_pixel[0] = 1;
  bytes_per_pixel[9] = 7;
  // Sixteen pixel bytes give two. Pixel 0 sets 0x80 of the first and pixel 9 sets 0x40 of the
  // second; the value 7 sets its bit just as 1 does.
  const Printed packed = print_with_image("B.IMG", bytes_per_pixel, "^&(B.IMG,0,0,1,0,8,16)");
  ASSERT_EQ(packed.rows.size(), 1u);
  EXPECT_EQ(packed.rows[0], std::string("\x80\x40", 2));
}

TEST(QivopclImages, BadImagesAreSkippedOrCutShort) {
  const Rows rows = pattern(12, 9);
  const std::string pcx = mono_pcx(rows, 12);
  struct Case {
    const char* name;
    std::string file;
    size_t rows;
  };
  // 0xC5 opens a run of five without the byte to repeat. The two false widths leave data that
  // decodes to at most 108 bytes, far less than one claimed line.
  const Case cases[] = {
      {"missing", "", 0},
      {"header only", pcx.substr(0, 128), 0},
      {"cut after four rows", mono_pcx(Rows(rows.begin(), rows.begin() + 4), 12) + "\xC5", 4},
      {"lies about its width", mono_pcx(rows, 20000).substr(0, 300), 0},
      {"claims long lines", mono_pcx(rows, 17000).substr(0, 300), 0},
      {"shorter than a header", std::string("\x0a\x05", 2), 0},
  };
  for (const Case& c : cases) {
    const Printed p = print_with_image("X.PCX", c.file, "^&(X.PCX)");
    EXPECT_EQ(p.code, 0) << c.name;
    for (const std::string& e : p.parse.errors) ADD_FAILURE() << c.name << ": " << e;
    // Allows the stated count or one row fewer. The 1 is added on the left because c.rows - 1
    // would wrap around for an expected count of 0.
    EXPECT_LE(p.rows.size(), c.rows) << c.name;
    EXPECT_GE(p.rows.size() + 1, c.rows) << c.name;
    // The text after the image is printed all the same.
    EXPECT_NE(p.parse.tokens.size(), 0u);
  }
  const Printed missing = print_with_image("X.PCX", "", "^&(X.PCX)");
  EXPECT_NE(missing.out.find("图象文件X.PCX没找到!"), std::string::npos) << missing.out;
}

// With /F both the raster data and the message about the image are left out. This runs the fixture
// directly because Printed does not carry the output file.
TEST(QivopclImages, NotInTheFileOutput) {
  Qivopcl q;
  q.machine().write_file("A.PCX", mono_pcx(pattern(12, 9), 12));
  ASSERT_EQ(q.print(doc("^&(A.PCX)\r\n"), "/F/NP"), 0);
  EXPECT_EQ(q.output_file().find("\x1b*r1A"), std::string::npos);
  EXPECT_EQ(q.out().find("输出图象"), std::string::npos);
}

}  // namespace
}  // namespace qivopcl_test
