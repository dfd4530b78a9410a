// The PCX header in the suite's form and the line coding: fixed cases, a
// round trip of random lines, the strip decoder against the whole-line
// decoder, and netpbm reading what we write and writing what we read.
#include "formats/pcx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/tests/netpbm_check.h"

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

// The buffer is sized for the longest possible coding and then cut to the length the encoder
// returns. The extra byte keeps it from being empty when the line is.
Bytes encoded(const Bytes& line) {
  Bytes out(static_cast<size_t>(pcx_encoded_max(static_cast<int>(line.size()))) + 1);
  out.resize(
      static_cast<size_t>(encode_pcx_line(out.data(), line.data(), static_cast<int>(line.size()))));
  return out;
}

Bytes repeated(size_t n, uint8_t value) {
  return Bytes(n, value);
}

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PcxEncodeTest, Cases) {
  // A run is 0xC0 plus its length, then the value: eight 0x55 give C8 55. Single bytes up to 0x3F
  // stand for themselves, while 0x40, 0x80 and 0xC0 need a run of one. The longest run is 62
  // (0xFE), so 63 zeros become FE 00 and a lone 00.
  const struct {
    const char* what;
    Bytes line;
    Bytes coded;
  } cases[] = {
      {"eight equal bytes are one run", repeated(8, 0x55), {0xC8, 0x55}},
      {"a single 0x80 is a run of one", {0x80}, {0xC1, 0x80}},
      {"a single 0x3F stands for itself", {0x3F}, {0x3F}},
      {"a single 0x40 is a run of one", {0x40}, {0xC1, 0x40}},
      {"a single 0xC0 is a run of one", {0xC0}, {0xC1, 0xC0}},
      {"two equal small bytes are a run", {0x10, 0x10}, {0xC2, 0x10}},
      {"different small bytes stand for themselves", {0x00, 0x01, 0x3F}, {0x00, 0x01, 0x3F}},
      {"runs stop at 62", repeated(63, 0x00), {0xFE, 0x00, 0x00}},
      {"124 bytes are two full runs", repeated(124, 0xFF), {0xFE, 0xFF, 0xFE, 0xFF}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(encoded(c.line), c.coded);
  }
}

// Bytes 66-67 in the suite's form or the standard one: the reading that
// holds a line of the window's width wins, then the one the data fit.
TEST(PcxLineBytesTest, TheReadingThatFitsTheImage) {
  const auto header = [](uint16_t xmin, uint16_t xmax, uint16_t ymax, uint8_t planes, uint8_t b66,
                         uint8_t b67) {
    PcxHeaderBytes h{};
    h[PCX_OFFSET_BITS] = 1;
    set_pcx_u16(h, PCX_OFFSET_XMIN, xmin);
    set_pcx_u16(h, PCX_OFFSET_XMAX, xmax);
    set_pcx_u16(h, PCX_OFFSET_YMAX, ymax);
    h[PCX_OFFSET_PLANES] = planes;
    h[PCX_OFFSET_BYTES_PER_LINE] = b66;
    h[PCX_OFFSET_BYTES_PER_LINE + 1] = b67;
    return h;
  };
  const struct {
    const char* what;
    PcxHeaderBytes header;
    PcxDataSize data;
    bool needs_data;
    uint16_t bytes;
  } cases[] = {
      {"below 256 both readings agree", header(0, 99, 9, 1, 13, 0), {}, false, 13},
      {"the suite's form of 300", make_mono_pcx_header(PCX_VERSION_MONO, 300, 9), {}, false, 300},
      {"the suite's form of 4095",
       make_mono_pcx_header(PCX_VERSION_MONO, 4095, 9),
       {},
       false,
       4095},
      {"a standard 16-colour file 2048 wide", header(0, 2047, 3, 4, 0x00, 0x01), {}, false, 256},
      {"a standard file 2100 wide, odd bytes", header(0, 2099, 3, 1, 0x07, 0x01), {}, false, 263},
      {"a standard file padded to even bytes", header(0, 2100, 3, 1, 0x08, 0x01), {}, false, 264},
      {"a window from (1,1)", header(1, 2048, 3, 4, 0x00, 0x01), {}, false, 256},
      {"a window left at 0: the data decide",
       header(0, 0, 9, 1, 0x2C, 0x01),
       {true, 3000},
       true,
       300},
      {"a window left at 0, no data: the suite's form",
       header(0, 0, 9, 1, 0x2C, 0x01),
       {},
       true,
       44},
      {"a window left at 0, the data fit neither",
       header(0, 0, 9, 1, 0x2C, 0x01),
       {true, 7},
       true,
       44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pcx_line_bytes_need_data(c.header), c.needs_data);
    EXPECT_EQ(pcx_line_bytes(c.header, c.data), c.bytes);
  }
}

TEST(PcxWindowTest, SizeFromTheWindow) {
  PcxHeaderBytes h{};
  set_pcx_u16(h, PCX_OFFSET_XMIN, 1);
  set_pcx_u16(h, PCX_OFFSET_YMIN, 1);
  set_pcx_u16(h, PCX_OFFSET_XMAX, 447);
  set_pcx_u16(h, PCX_OFFSET_YMAX, 144);
  EXPECT_EQ(pcx_width(h), 447);
  EXPECT_EQ(pcx_height(h), 144);
  set_pcx_u16(h, PCX_OFFSET_XMIN, 448);
  EXPECT_EQ(pcx_width(h), 0) << "an empty window";
}

TEST(PcxDecodedSizeTest, CountsRunsWhole) {
  const Bytes coded = {0xC8, 0x55, 0x01, 0xC3};  // a run of 8, a byte, a run without its value
  PcxMemorySource source(coded);
  EXPECT_EQ(pcx_decoded_size(source), 9);
}

TEST(PcxDecodeTest, Cases) {
  // `stored` is what must be in the buffer even when the line fails, and `consumed` how far the
  // source has moved. An overrunning run is read completely though only part of it is kept, a run
  // with no value stores nothing, and a run of length 0 uses up its two bytes without output.
  const struct {
    const char* what;
    Bytes coded;
    int count;
    int result;
    Bytes stored;
    size_t consumed;
  } cases[] = {
      {"a run", {0xC8, 0x55, 0x01}, 8, PCX_LINE_OK, repeated(8, 0x55), 2},
      {"literals and a run", {0x01, 0xC2, 0xAA, 0x3F}, 4, PCX_LINE_OK, {0x01, 0xAA, 0xAA, 0x3F}, 4},
      {"a run beyond the line keeps what fits",
       {0xC8, 0x55},
       4,
       PCX_LINE_OVERRUN,
       repeated(4, 0x55),
       2},
      {"the data end inside the line", {0x01, 0x02}, 3, PCX_LINE_SHORT, {0x01, 0x02}, 2},
      {"a run without its value", {0x01, 0xC3}, 3, PCX_LINE_SHORT, {0x01}, 2},
      {"a run of none is skipped", {0xC0, 0x77, 0x05}, 1, PCX_LINE_OK, {0x05}, 3},
      {"a line of no bytes reads nothing", {0x05}, 0, PCX_LINE_OK, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PcxMemorySource source(c.coded);
    // Four bytes beyond the line are filled with 0xEE, so a write past `count` shows up as a
    // changed byte.
    Bytes buffer(static_cast<size_t>(c.count) + 4, 0xEE);
    EXPECT_EQ(decode_pcx_line(source, buffer.data(), c.count), c.result);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.stored.size())), c.stored);
    EXPECT_EQ(buffer[static_cast<size_t>(c.count)], 0xEE) << "nothing written past the line";
    EXPECT_EQ(source.position(), c.consumed);
  }
}

// Lines with long and short runs of a few values, so that every kind of item
// and every run length turns up.
Bytes random_line(std::mt19937& random, size_t length) {
  static constexpr uint8_t VALUES[] = {0x00, 0x3F, 0x40, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xFF, 0x12};
  Bytes line;
  while (line.size() < length) {
    const uint8_t value = VALUES[random() % std::size(VALUES)];
    // About one item in four is a run of 1 to 130 bytes, long enough to need splitting at 62 more
    // than once. The cut on the next line makes the result exactly `length` bytes.
    const size_t run = random() % 4 == 0 ? random() % 130 + 1 : 1;
    line.insert(line.end(), std::min(run, length - line.size()), value);
  }
  return line;
}

TEST(PcxCodingTest, RandomLinesComeBackWhole) {
  // A fixed seed gives the same lines on every run, so a failing trial can be repeated.
  std::mt19937 random(19);
  for (int trial = 0; trial < 2000; ++trial) {
    const Bytes line = random_line(random, random() % 500);
    const Bytes coded = encoded(line);
    ASSERT_LE(coded.size(), static_cast<size_t>(pcx_encoded_max(static_cast<int>(line.size()))));
    PcxMemorySource source(coded);
    Bytes back(line.size());
    ASSERT_EQ(decode_pcx_line(source, back.data(), static_cast<int>(back.size())), PCX_LINE_OK);
    ASSERT_EQ(back, line);
    // The decoder must use up the whole coding; a leftover would mean that the encoder wrote more
    // than the line needs.
    ASSERT_EQ(source.position(), coded.size());
  }
}

TEST(PcxSliceTest, EverySliceOfRandomRows) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    const int width = static_cast<int>(random() % 100) + 1;
    const Bytes row = random_line(random, static_cast<size_t>(width));
    // Two literal bytes stand for the row that follows. Finding 0x21 next in the source proves
    // that the decoder read its own row to the end and no further, whichever slice was asked for.
    const Bytes next = {0x21, 0x22};
    const Bytes coded = joined(encoded(row), next);
    // Going up to width + 16 always adds one slice that starts at or past the row's end. For width
    // 20 the slices start at 0, 16 and 32: the second has four row bytes and then zeros, the third
    // only zeros. Each starts from a fresh source, because a call decodes the full row.
    for (int first = 0; first < width + 16; first += 16) {
      PcxMemorySource source(coded);
      uint8_t slice[PCX_SLICE_BYTES];
      bool started = false;
      ASSERT_EQ(decode_row_slice(source, slice, first, width, &started), PCX_ROW_OK);
      EXPECT_TRUE(started);
      for (int k = 0; k < PCX_SLICE_BYTES; ++k) {
        const int at = first + k;
        ASSERT_EQ(slice[k], at < width ? row[static_cast<size_t>(at)] : 0)
            << "width " << width << " first " << first << " byte " << k;
      }
      EXPECT_EQ(source.getc(), 0x21) << "the source is left at the next row";
    }
  }
}

TEST(PcxSliceTest, RowsThatFail) {
  const struct {
    const char* what;
    Bytes coded;
    int width;
    int result;
    bool started;
  } cases[] = {
      {"a run beyond the row's end", {0x01, 0xC8, 0x00}, 4, PCX_ROW_FAILED, true},
      {"the data end inside the row", {0x01, 0x02}, 4, PCX_ROW_FAILED, true},
      {"the data end before the row", {}, 4, PCX_ROW_FAILED, false},
      {"a whole row", {0xC4, 0x00}, 4, PCX_ROW_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PcxMemorySource source(c.coded);
    uint8_t slice[PCX_SLICE_BYTES];
    // Starts as the opposite of the expected value, so the call has to set it in both directions.
    // False means that the data ended before the row's first byte, which tells a plain end of data
    // from a broken row; the result is PCX_ROW_FAILED for both.
    bool started = !c.started;
    EXPECT_EQ(decode_row_slice(source, slice, 0, c.width, &started), c.result);
    EXPECT_EQ(started, c.started);
  }
}

TEST(PcxHeaderTest, BytesPerLineInTheSuitesForm) {
  // Byte 66 holds the low eight bits and the upper half of byte 67 the next four: 408 is 0x198,
  // stored as 0x98 and 0x10. Twelve bits reach up to 4095, the last case.
  const struct {
    uint16_t value;
    uint8_t byte66, byte67;
  } cases[] = {
      {100, 100, 0x00}, {255, 0xFF, 0x00}, {256, 0x00, 0x10}, {408, 0x98, 0x10}, {4095, 0xFF, 0xF0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    PcxHeaderBytes header{};
    set_pcx_bytes_per_line(header, c.value);
    EXPECT_EQ(header[66], c.byte66);
    EXPECT_EQ(header[67], c.byte67);
    EXPECT_EQ(pcx_bytes_per_line(header), c.value);
  }
  // A standard header of 256 bytes a line holds 0x0100, which the suite's
  // readers take as 0: the forms agree only below 256.
  PcxHeaderBytes standard{};
  set_pcx_u16(standard, PCX_OFFSET_BYTES_PER_LINE, 256);
  EXPECT_EQ(pcx_bytes_per_line(standard), 0);
  set_pcx_u16(standard, PCX_OFFSET_BYTES_PER_LINE, 80);
  EXPECT_EQ(pcx_bytes_per_line(standard), 80);
}

TEST(PcxHeaderTest, MonoHeader) {
  // The arguments are bytes per line and the last row's number, not the height. Five bytes are 40
  // pixels, so xmax is 39. Comparing the whole header also requires each byte not set below to be
  // zero.
  const PcxHeaderBytes h = make_mono_pcx_header(PCX_VERSION_ROTATED, 5, 99);
  PcxHeaderBytes expected{};
  expected[0] = 10;
  expected[1] = 3;
  expected[2] = 1;
  expected[3] = 1;
  expected[8] = 39;
  expected[10] = 99;
  expected[65] = 1;
  expected[66] = 5;
  EXPECT_EQ(h, expected);
  const PcxHeader fields = parse_pcx_header(h);
  EXPECT_EQ(fields.xmax, 39);
  EXPECT_EQ(fields.ymax, 99);
  EXPECT_EQ(fields.planes, 1);
  EXPECT_EQ(fields.bytes_per_line, 5);
  EXPECT_EQ(fields.version, 3);
}

// --- netpbm ---

class PcxNetpbmTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
  // own.
  void SetUp() override {
    std::string why;
    if (!netpbm_check::available(why)) GTEST_SKIP() << why;
  }
  std::string path(const std::string& name) const {
    // The process id keeps test processes that run at the same time from writing to each other's
    // files.
    return ::testing::TempDir() + "pcx_test_" + std::to_string(::getpid()) + "_" + name;
  }
};

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The stream buffer iterators take bytes as they are, without skipping white space. A file that
// cannot be opened gives an empty result.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

netpbm_check::Bitmap random_bitmap(std::mt19937& random, int width, int height) {
  netpbm_check::Bitmap b{width, height, {}};
  b.set.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const int mode = static_cast<int>(random() % 3);  // noise, stripes or blank rows
    for (int x = 0; x < width; ++x) {
      // The three kinds of row suit different parts of the coding: noise gives many short items,
      // stripes five pixels wide repeat a pattern that flips from row to row, and blank rows give
      // long runs.
      const auto bit = static_cast<unsigned>(mode == 0   ? random() % 2
                                             : mode == 1 ? (x / 5 + y) % 2
                                                         : 0);
      b.set[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(bit);
    }
  }
  return b;
}

TEST_F(PcxNetpbmTest, NetpbmReadsWhatWeWrite) {
  std::mt19937 random(3);
  for (const auto& [width, height] : {std::pair{37, 23}, {8, 1}, {200, 60}}) {
    SCOPED_TRACE(width);
    const netpbm_check::Bitmap picture = random_bitmap(random, width, height);
    // Rounded up to whole bytes: 37 pixels take 5, so the header describes a picture 40 pixels
    // wide. The three spare bits of each row stay 0.
    const int bytes_per_line = (width + 7) / 8;
    const PcxHeaderBytes header =
        make_mono_pcx_header(PCX_VERSION_ROTATED, static_cast<uint16_t>(bytes_per_line),
                             static_cast<uint16_t>(height - 1));
    Bytes file(header.begin(), header.end());
    for (int y = 0; y < height; ++y) {
      Bytes row(static_cast<size_t>(bytes_per_line), 0);
      for (int x = 0; x < width; ++x) {
        if (picture.at(x, y))
          row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      // Each row is coded on its own, so no run crosses from one row into the next; the line
      // decoder would report such a run as an overrun.
      file = joined(file, encoded(row));
    }
    write_bytes(path("ours.pcx"), file);
    const auto read = netpbm_check::read_mono_pcx(path("ours.pcx"));
    ASSERT_TRUE(read.has_value());
    // The header's width is whole bytes; the picture is its left part.
    ASSERT_EQ(read->width, 8 * bytes_per_line);
    ASSERT_EQ(read->height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) ASSERT_EQ(read->at(x, y), picture.at(x, y)) << x << "," << y;
    }
  }
}

TEST_F(PcxNetpbmTest, WeReadWhatNetpbmWrites) {
  std::mt19937 random(5);
  const netpbm_check::Bitmap picture = random_bitmap(random, 90, 31);
  ASSERT_TRUE(netpbm_check::write_pbm(path("in.pbm"), picture));
  // ppmtopcx takes the PBM as it is, and two colours are few enough for a single plane of one bit,
  // which the planes check below confirms.
  ASSERT_TRUE(netpbm_check::ppmtopcx(path("in.pbm"), path("netpbm.pcx")));
  const Bytes file = read_bytes(path("netpbm.pcx"));
  // Checked before the copy, which reads PCX_HEADER_SIZE bytes without looking at the file's
  // length.
  ASSERT_GT(file.size(), static_cast<size_t>(PCX_HEADER_SIZE));
  PcxHeaderBytes header;
  std::copy_n(file.begin(), PCX_HEADER_SIZE, header.begin());
  const PcxHeader fields = parse_pcx_header(header);
  ASSERT_EQ(fields.planes, 1);
  ASSERT_EQ(fields.xmax, 89);
  ASSERT_EQ(fields.ymax, 30);
  const auto netpbm = netpbm_check::read_mono_pcx(path("netpbm.pcx"));
  ASSERT_TRUE(netpbm.has_value());

  PcxMemorySource source(std::span<const uint8_t>(file).subspan(PCX_HEADER_SIZE));
  // The row length comes from the header and not from the 90 pixels, since a writer may pad its
  // rows. It is far below 256, where the standard form and the suite's form of this field agree.
  Bytes row(fields.bytes_per_line);
  for (int y = 0; y < 31; ++y) {
    // One source serves all the rows: each call stops where its line ends, so the next call starts
    // on the following row.
    ASSERT_EQ(decode_pcx_line(source, row.data(), fields.bytes_per_line), PCX_LINE_OK);
    for (int x = 0; x < 90; ++x) {
      const bool bit = (row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(bit, netpbm->at(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace formats
