// Outline glyphs through the whole service: the libraries the build wrote
// into build/dos, read by QIVOFONT in a machine for a stand-in client, and
// held against FreeType's rendering of the face they were built from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "font/detail/font_config.h"
#include "font/detail/service_state.h"
#include "font/outline/contours.h"
#include "font/outline/decoders.h"
#include "font/outline/font_data_layout.h"
#include "font/qivofont.h"
#include "fontclient/font_client.h"
#include "fontproto/font_request.h"
#include "tests/harness/harness.h"
#include "tools/outline/font_data_outlines.h"
#include "tools/outline/outline_glyphs.h"
#include "tools/outline/reference_render.h"

namespace {

namespace field = fontproto::field;
namespace ob = outline_build;
using fontclient::FontClient;

std::filesystem::path program_files() {
  return std::filesystem::path(QIVO_BINARY_DIR) / "dos";
}

// QIVOFONT.CFG with the 33 lines of a set of settings.
std::string config_text(const font::FontSettings& s) {
  std::vector<std::string> values;
  for (const font::StringSetting& setting : font::STRING_SETTINGS)
    values.push_back(s.*setting.value);
  values.push_back(s.curve_first ? "P" : "S");
  auto fill = [](int m) {
    return m == font::FILL_AUTOMATIC ? std::string("A") : std::to_string(m);
  };
  values.push_back(fill(s.vector_fill));
  values.push_back(fill(s.curve_fill));
  values.push_back(std::string(1, s.cache_mode));
  std::string text;
  for (const std::string& v : values) text += v + " line\r\n";
  return text + "\x1a";
}

enum class Kind { vector, ucdos, wps };

struct Library {
  const char* name;
  Kind kind;
  int typeface;
  const char* face;
};

// Test names carry the library's name, not the bytes of its pointers.
void PrintTo(const Library& library, std::ostream* os) {
  *os << library.name;
}

const Library LIBRARIES[] = {
    {"vector Song", Kind::vector, 0, ob::SONG_FACE}, {"vector Kai", Kind::vector, 2, ob::KAI_FACE},
    {"vector Hei", Kind::vector, 3, ob::HEI_FACE},   {"UCDOS Song", Kind::ucdos, 0, ob::SONG_FACE},
    {"UCDOS Kai", Kind::ucdos, 2, ob::KAI_FACE},     {"UCDOS Hei", Kind::ucdos, 3, ob::HEI_FACE},
    {"WPS Song", Kind::wps, 0, ob::SONG_FACE},       {"WPS Kai", Kind::wps, 2, ob::KAI_FACE},
    {"WPS King Hei", Kind::wps, 3, ob::HEI_FACE},
};

// A machine whose program directory holds the built libraries of one kind
// and a configuration that makes the service use them.
class OutlineService : public ::testing::Test {
 protected:
  void install(Kind kind, font::FontSettings s = {}) {
    tm.add_programs([](pc::ProgramRegistry& r) { font::register_qivofont(r); });
    std::filesystem::path q = tm.host_dir('Q');
    auto copy = [&](const std::string& rel) {
      std::filesystem::create_directories((q / rel).parent_path());
      std::filesystem::copy_file(program_files() / rel, q / rel,
                                 std::filesystem::copy_options::overwrite_existing);
    };
    if (kind == Kind::vector) {
      for (const char* f : {"HZKSLSTJ", "HZKSLKTJ", "HZKSLHTJ", "HZKSLT"}) copy(f);
    } else if (kind == Kind::ucdos) {
      for (const char* f : {"HZKPSSTJ", "HZKPSKTJ", "HZKPSHTJ", "HZKPST"})
        copy(std::string("UCDOS/") + f);
      s.vector_name_head = "_";
      s.symbol_vector_file = "_";
      s.ucdos_curve_dir = "Q:\\UCDOS";
    } else {
      for (const char* f : {"STDOT.PS", "KTDOT.PS", "HTDOT.PS", "FHDOT.PS"})
        copy(std::string("WPS/") + f);
      s.vector_name_head = "_";
      s.symbol_vector_file = "_";
      s.ucdos_curve_dir = "_";
      s.wps6_dir = "Q:\\WPS";
      s.wps_nt_file = "_";
    }
    tm.write_file("QIVOFONT.CFG", config_text(s), 'Q');
  }

  // Draws one glyph into a fresh bitmap of width x height; the bitmap, or
  // nothing when the service reported the glyph unreadable.
  std::optional<std::vector<uint8_t>> draw(
      uint16_t code, int typeface, int width, int height,
      const std::function<void(fontproto::FontRequestBlock&)>& set = {},
      uint16_t* advance = nullptr) {
    std::optional<std::vector<uint8_t>> bits;
    int row_bytes = (width + 7) / 8;
    int code_run = tm.run([&](pc::Process& p) {
      FontClient c(p, static_cast<uint16_t>(row_bytes), static_cast<uint16_t>(height + 3));
      if (!c.start()) return 1;
      c.call(fontproto::REQ_INIT);
      fontproto::FontRequestBlock b = c.block();
      // Init said 1 when QIVOFONT.DAT is missing; a glyph request only sets it.
      b.set(field::STATUS, 0);
      if (set) set(b);
      c.request_glyph(code, static_cast<uint16_t>(typeface), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height));
      if (advance) *advance = b.get(field::ADVANCE);
      if (b.get(field::STATUS) == 0) {
        bits = std::vector<uint8_t>(static_cast<std::size_t>(row_bytes * height));
        p.machine().memory().read(c.bitmap(), *bits);
      }
      c.call(fontproto::REQ_CLOSE);
      return 0;
    });
    EXPECT_EQ(code_run, 0) << "the service did not sign on";
    return bits;
  }

  qivo_test::TestMachine tm;
};

constexpr uint16_t AH = 0xB0A1;  // 啊

class BuiltLibrary : public OutlineService, public ::testing::WithParamInterface<Library> {};

// The ink of each size against FreeType's, with the fill methods that
// cover a glyph's edge pixels differently: method 0 leaves the right edge
// column out, 1 adds the outline, 3 takes both ends of every span. Every
// method takes the pixels an edge touches, where FreeType takes those it
// covers by half: the difference is about one pixel along each edge, which
// weighs most at small sizes. QIVO_OUTLINE_PNG names a host directory for
// the pictures (FreeType left, the service right).
TEST_P(BuiltLibrary, MatchesFreeTypeAt64And128And560Pixels) {
  const Library& lib = GetParam();
  ob::Face face(lib.face);
  ASSERT_TRUE(face.ok());
  face.fit_to(ob::chinese_characters());
  struct SizeLimit {
    int size;
    double percent_of_pixels;
  };
  for (int method : {0, 1, 3}) {
    font::FontSettings s;
    s.vector_fill = method;
    s.curve_fill = method;
    install(lib.kind, s);
    for (SizeLimit limit : {SizeLimit{64, 15}, SizeLimit{128, 8}, SizeLimit{560, 3.5}}) {
      int size = limit.size;
      SCOPED_TRACE(std::to_string(size) + " pixels, method " + std::to_string(method));
      std::optional<std::vector<uint8_t>> bits = draw(AH, lib.typeface, size, size);
      ASSERT_TRUE(bits) << "the service could not read the glyph";
      ob::PixelImage ours = ob::from_bitmap(*bits, (size + 7) / 8, size, size);
      ob::PixelImage reference = ob::freetype_render(face, U'啊', size, size);
      ob::InkDifference d = ob::compare(reference, ours);
      std::printf("%-14s method %d %3d px: %5.2f%% of the pixels, %5.2f%% of FreeType's ink\n",
                  lib.name, method, size, d.of_pixels(), d.of_ink());
      EXPECT_GT(d.ink, size * size / 20);
      EXPECT_LT(d.of_pixels(), limit.percent_of_pixels);
      if (const char* dir = std::getenv("QIVO_OUTLINE_PNG")) {
        std::string name = std::string(dir) + "/" + lib.name + "-m" + std::to_string(method) + "-" +
                           std::to_string(size) + ".png";
        for (char& ch : name)
          if (ch == ' ') ch = '_';
        ob::write_side_by_side_png(name.c_str(), reference, ours);
      }
    }
  }
}

// The glyphs that reach to the edges (罩 and 霖, whose tops WenQuanYi Zen
// Hei sets above its em box, and the face's highest, lowest, leftmost and
// rightmost ink) are whole: the library's mapping keeps all of FreeType's
// ink inside the cell, and the service draws them as FreeType does.
TEST_P(BuiltLibrary, GlyphsReachingTheEdgesAreWhole) {
  const Library& lib = GetParam();
  ob::Face face(lib.face);
  ASSERT_TRUE(face.ok());
  face.fit_to(ob::chinese_characters());
  install(lib.kind, font::FontSettings{});
  constexpr int SIZE = 128;
  const uint16_t EDGE_CODES[] = {0xD5D6, 0xC1D8, 0xBDAA, 0xF6A9, 0xD0C3, 0xCBBD};
  for (uint16_t code : EDGE_CODES) {
    SCOPED_TRACE(std::to_string(code));
    char32_t c = ob::unicode_of_gb2312(code);
    EXPECT_EQ(ob::ink_outside(face, c, SIZE, SIZE, SIZE / 4), 0) << "ink lost at an edge";
    std::optional<std::vector<uint8_t>> bits = draw(code, lib.typeface, SIZE, SIZE);
    ASSERT_TRUE(bits);
    ob::InkDifference d = ob::compare(ob::freetype_render(face, c, SIZE, SIZE),
                                      ob::from_bitmap(*bits, SIZE / 8, SIZE, SIZE));
    EXPECT_GT(d.ink, SIZE * SIZE / 20);
    EXPECT_LT(d.of_pixels(), 8.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Outline, BuiltLibrary, ::testing::ValuesIn(LIBRARIES),
                         [](const ::testing::TestParamInfo<Library>& param) {
                           std::string n = param.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace

namespace {

class FontDataOutlines : public OutlineService {
 protected:
  void SetUp() override {
    install(Kind::vector);
    std::filesystem::copy_file(program_files() / "QIVOFONT.DAT",
                               std::filesystem::path(tm.host_dir('Q')) / "QIVOFONT.DAT",
                               std::filesystem::copy_options::overwrite_existing);
  }
};

int ink_of(const std::vector<uint8_t>& bits) {
  int n = 0;
  for (uint8_t b : bits) n += __builtin_popcount(b);
  return n;
}

TEST_F(FontDataOutlines, ProportionalLetterMatchesItsFaceAndSetsTheAdvance) {
  uint16_t advance = 0;
  std::optional<std::vector<uint8_t>> bits = draw('A', 0, 64, 64, {}, &advance);
  ASSERT_TRUE(bits);
  ob::Face face(ob::SINGLE_BYTE_FACE_0);
  ob::PixelImage reference = ob::freetype_render(face, U'A', 64, 64);
  ob::InkDifference d = ob::compare(reference, ob::from_bitmap(*bits, 8, 64, 64));
  if (const char* dir = std::getenv("QIVO_OUTLINE_PNG"))
    ob::write_side_by_side_png((std::string(dir) + "/single-byte-A-64.png").c_str(), reference,
                               ob::from_bitmap(*bits, 8, 64, 64));
  std::printf("single-byte A, face 0, 64 px: %.2f%% of the pixels, %.2f%% of FreeType's ink\n",
              d.of_pixels(), d.of_ink());
  // The automatic method of curve glyphs adds the outline: a pixel along
  // every edge of strokes that are five pixels wide here.
  EXPECT_LT(d.of_pixels(), 10.0);
  // Liberation Serif's A is 0.722 em wide: 92 of 128 units, 46 pixels of 64.
  EXPECT_NEAR(advance, 46, 1);
}

TEST_F(FontDataOutlines, DollarOfTheProportionalFacesIsTheSharedOne) {
  uint16_t advance = 0;
  std::optional<std::vector<uint8_t>> bits = draw('$', 3, 64, 64, {}, &advance);
  ASSERT_TRUE(bits);
  EXPECT_GT(ink_of(*bits), 200);
  EXPECT_EQ(advance, 36);  // 72 of 128 units
}

TEST_F(FontDataOutlines, MonospacedFaceStaysInTheHalfCell) {
  uint16_t advance = 99;
  std::optional<std::vector<uint8_t>> bits = draw('W', 11, 64, 64, {}, &advance);
  ASSERT_TRUE(bits);
  EXPECT_GT(ink_of(*bits), 200);
  EXPECT_EQ(advance, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 33; x < 64; ++x)
      EXPECT_EQ(((*bits)[static_cast<size_t>(y * 8 + x / 8)] >> (7 - x % 8)) & 1, 0)
          << x << "," << y;
}

TEST_F(FontDataOutlines, RowAdSymbolsAndTableLines) {
  std::optional<std::vector<uint8_t>> arrow = draw(0xADA1, 0, 64, 64);
  ASSERT_TRUE(arrow);
  EXPECT_GT(ink_of(*arrow), 100);
  // ─ : a horizontal bar across the whole cell, nothing at the top.
  std::optional<std::vector<uint8_t>> bar = draw(0xA9A4, 0, 64, 64);
  ASSERT_TRUE(bar);
  EXPECT_GT(ink_of(*bar), 64);
  for (int x = 0; x < 8; ++x) EXPECT_EQ((*bar)[static_cast<size_t>(x)], 0);
}

TEST_F(OutlineService, RawOutputOfAVectorGlyphIsItsContourList) {
  install(Kind::vector);
  uint16_t flags = 0;
  std::vector<uint8_t> raw;
  tm.run([&](pc::Process& p) {
    FontClient c(p, 80, 60);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    fontproto::FontRequestBlock b = c.block();
    b.set(field::FLAGS, 0x0100);
    c.request_glyph(AH, 0, 40, 40);
    flags = b.get(field::FLAGS);
    raw.resize(font::RAW_OUTPUT_BYTES);
    p.machine().memory().read(c.bitmap(), raw);
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
  EXPECT_EQ(flags, 0x0100 | 96);
  // The first contour: a count, then that many points inside the 40 x 40 glyph.
  int count = raw[0] | raw[1] << 8;
  ASSERT_GT(count, 2);
  for (int i = 0; i < count; ++i) {
    int x = raw[2 + 4 * i] | raw[3 + 4 * i] << 8, y = raw[4 + 4 * i] | raw[5 + 4 * i] << 8;
    EXPECT_LT(x, 40);
    EXPECT_LT(y, 40);
  }
}

// With flags 0x2000 a curve glyph comes back as its decoded data, as the
// client's construction drawing reads them: the unit byte, the number of
// command bytes, and that many bytes of whole commands, the first a move.
struct RawCurveCase {
  const char* what;
  Kind kind;
  int unit;
};
void PrintTo(const RawCurveCase& c, std::ostream* os) {
  *os << c.what;
}
const RawCurveCase RAW_CURVE_CASES[] = {{"UCDOS curves", Kind::ucdos, 168},
                                        {"WPS curves", Kind::wps, 168}};

class RawCurveData : public OutlineService, public ::testing::WithParamInterface<RawCurveCase> {};

TEST_P(RawCurveData, BeginWithTheUnitAndTheCommandCount) {
  const RawCurveCase& c = GetParam();
  install(c.kind);
  uint16_t flags = 0;
  std::vector<uint8_t> raw(font::RAW_OUTPUT_BYTES + 16, 0xEE);
  ASSERT_EQ(tm.run([&](pc::Process& p) {
    FontClient client(p, 80, 60);
    if (!client.start()) return 1;
    client.call(fontproto::REQ_INIT);
    fontproto::FontRequestBlock b = client.block();
    p.machine().memory().write(client.bitmap(), raw);
    b.set(field::FLAGS, 0x2000);
    client.request_glyph(AH, 0, 40, 40);
    flags = b.get(field::FLAGS);
    p.machine().memory().read(client.bitmap(), raw);
    client.call(fontproto::REQ_CLOSE);
    return 0;
  }),
            0);
  EXPECT_EQ(flags, 0x2200);
  EXPECT_EQ(raw[0], c.unit);
  std::size_t count = static_cast<std::size_t>(raw[1] | raw[2] << 8);
  ASSERT_GT(count, 3u);
  ASSERT_LE(count, font::RAW_OUTPUT_BYTES - 3);
  EXPECT_EQ(raw[3], 0) << "the first command moves to the start";
  std::size_t at = 3, end = 3 + count;
  while (at < end) at += 1 + static_cast<std::size_t>(font::curve_command_arguments(raw[at]));
  EXPECT_EQ(at, end) << "the count ends on a command's end";
  // The 3 200 bytes are the whole output: what follows the commands in
  // them is 0, and nothing is written behind them.
  for (std::size_t i = end; i < font::RAW_OUTPUT_BYTES; ++i) ASSERT_EQ(raw[i], 0) << i;
  EXPECT_EQ(raw[font::RAW_OUTPUT_BYTES], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Outline, RawCurveData, ::testing::ValuesIn(RAW_CURVE_CASES),
                         [](const ::testing::TestParamInfo<RawCurveCase>& param) {
                           return param.param.kind == Kind::ucdos ? "Ucdos" : "Wps";
                         });

TEST_F(OutlineService, WithoutTheDrawKeyNothingIsWrittenButTheFlagsAre) {
  install(Kind::ucdos);
  uint16_t flags = 0;
  std::vector<uint8_t> raw(font::RAW_OUTPUT_BYTES);
  tm.run([&](pc::Process& p) {
    FontClient c(p, 80, 60);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    fontproto::FontRequestBlock b = c.block();
    b.set(field::FLAGS, 0x0100);
    b.set(field::CHAR_CODE, AH);
    b.set(field::WIDTH, 40);
    b.set(field::HEIGHT, 40);
    b.set(field::DRAW_KEY, 0);
    c.call(fontproto::REQ_GLYPH);
    flags = b.get(field::FLAGS);
    p.machine().memory().read(c.bitmap(), raw);
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
  EXPECT_EQ(flags, 0x0300);
  EXPECT_EQ(ink_of(raw), 0);
}

// A band request (negative shift_y) is the glyph rows from -shift_y on, as
// many as the bitmap has; its height is held to 560 only, not to the
// bitmap's rows. The first band cannot be asked for as a band (a shift_y of
// 0 is an ordinary request, held to out_rows - 3), so the bands from row 100
// on are compared here, and the first 100 rows of a band from row 0 come
// from the one-piece glyph's own first rows.
TEST_F(OutlineService, BandsOf100RowsMakeUpThe560PixelGlyph) {
  install(Kind::ucdos);
  std::vector<uint8_t> bands(70 * 560);
  int code = tm.run([&](pc::Process& p) {
    FontClient c(p, 70, 100);
    if (!c.start()) return 1;
    c.call(fontproto::REQ_INIT);
    fontproto::FontRequestBlock b = c.block();
    for (int first = 100; first < 560; first += 100) {
      p.machine().memory().fill(c.bitmap(), 0, 70 * 100);
      b.set(field::SHIFT_Y, static_cast<uint16_t>(-first));
      c.request_glyph(AH, 0, 560, 560);
      EXPECT_EQ(b.get(field::WIDTH), 560);
      EXPECT_EQ(b.get(field::HEIGHT), 560);
      std::vector<uint8_t> band(70 * 100);
      p.machine().memory().read(c.bitmap(), band);
      int rows = std::min(100, 560 - first);
      std::copy_n(band.begin(), 70 * rows, bands.begin() + 70 * first);
    }
    c.call(fontproto::REQ_CLOSE);
    return 0;
  });
  ASSERT_EQ(code, 0);
  font::FontSettings s;
  s.vector_name_head = "_";
  s.symbol_vector_file = "_";
  s.ucdos_curve_dir = "Q:\\UCDOS";
  s.curve_fill = 3;  // a band is always filled by the closed flow
  tm.write_file("QIVOFONT.CFG", config_text(s), 'Q');
  std::optional<std::vector<uint8_t>> whole = draw(AH, 0, 560, 560);
  ASSERT_TRUE(whole);
  std::copy_n(whole->begin(), 70 * 100, bands.begin());
  EXPECT_GT(ink_of(*whole), 10000);
  EXPECT_EQ(bands, *whole);
}

}  // namespace

namespace {

// A vector library written by the builders' writer: only 啊 in it.
std::vector<uint8_t> one_glyph_library(const ob::Bytes& glyph, bool three_byte_index) {
  ob::GlyphTable table(ob::CHINESE_GLYPHS);
  table[0] = glyph;
  return ob::vector_library(table, three_byte_index);
}

std::string as_string(const std::vector<uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// The two other vector layouts: 3-byte index entries ("\VL...LIB" names)
// and the point lists of the typefaces whose code is 21 and up (17 = XY,
// unit 256), both against FreeType.
TEST_F(OutlineService, ThreeByteIndexAndPointListVectorLibraries) {
  install(Kind::vector);
  ob::Face song(ob::SONG_FACE);
  std::optional<ob::Glyph> at96 = ob::unit_glyph(song, AH, 96);
  std::optional<ob::Glyph> at256 = ob::unit_glyph(song, AH, 256);
  ASSERT_TRUE(at96 && at256);
  tm.write_file("VLSTJ.LIB",
                as_string(one_glyph_library(ob::vector_strokes(ob::flatten(*at96, 0.3)), true)),
                'Q');
  tm.write_file(
      "HZKSLXYF",
      as_string(one_glyph_library(ob::vector_point_list(ob::flatten(*at256, 0.3, 255)), false)),
      'Q');
  ob::PixelImage reference = ob::freetype_render(song, U'啊', 128, 128);
  struct Case {
    const char* name;
    int typeface;
    font::FontSettings settings;
  };
  font::FontSettings three_byte;
  three_byte.vector_name_head = "Q:\\VL";
  three_byte.vector_tail_simplified = "J.LIB";
  three_byte.symbol_vector_file = "Q:\\HZKSLT";
  const Case cases[] = {{"3-byte index", 0, three_byte}, {"point list", 17, font::FontSettings{}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.write_file("QIVOFONT.CFG", config_text(c.settings), 'Q');
    std::optional<std::vector<uint8_t>> bits = draw(AH, c.typeface, 128, 128);
    ASSERT_TRUE(bits);
    ob::InkDifference d = ob::compare(reference, ob::from_bitmap(*bits, 16, 128, 128));
    std::printf("vector %-12s 128 px: %5.2f%% of the pixels\n", c.name, d.of_pixels());
    EXPECT_LT(d.of_pixels(), 8.0);
  }
}

}  // namespace

namespace {

TEST_F(OutlineService, KaiGlyph241ComesFromQivofontDat) {
  install(Kind::wps);
  const uint16_t code = ob::chinese_code(font::REPLACED_GLYPH);
  std::ifstream in(program_files() / "QIVOFONT.DAT", std::ios::binary);
  std::string dat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(dat.size(), font::DAT_REPLACEMENT_GLYPH + font::DAT_REPLACEMENT_BYTES);
  tm.write_file("QIVOFONT.DAT", dat, 'Q');
  std::optional<std::vector<uint8_t>> from_dat = draw(code, 2, 64, 64);
  ASSERT_TRUE(from_dat);
  EXPECT_GT(ink_of(*from_dat), 200);
  // With the stand-in emptied the glyph is empty, though KTDOT.PS has it.
  std::fill_n(dat.begin() + font::DAT_REPLACEMENT_GLYPH, font::DAT_REPLACEMENT_BYTES, '\0');
  tm.write_file("QIVOFONT.DAT", dat, 'Q');
  std::optional<std::vector<uint8_t>> emptied = draw(code, 2, 64, 64);
  ASSERT_TRUE(emptied);
  EXPECT_EQ(ink_of(*emptied), 0);
  // Its neighbour still comes from the curve file.
  std::optional<std::vector<uint8_t>> neighbour = draw(static_cast<uint16_t>(code + 1), 2, 64, 64);
  ASSERT_TRUE(neighbour);
  EXPECT_GT(ink_of(*neighbour), 200);
}

TEST_F(OutlineService, MirrorTopBottomTurnsTheRowsOver) {
  install(Kind::ucdos);
  std::optional<std::vector<uint8_t>> plain = draw(AH, 0, 64, 64);
  std::optional<std::vector<uint8_t>> mirrored =
      draw(AH, 0, 64, 64, [](fontproto::FontRequestBlock& b) { b.set(field::MIRROR, 2); });
  ASSERT_TRUE(plain && mirrored);
  for (int y = 0; y < 64; ++y)
    for (int b = 0; b < 8; ++b)
      EXPECT_EQ((*mirrored)[static_cast<size_t>(y * 8 + b)],
                (*plain)[static_cast<size_t>((63 - y) * 8 + b)])
          << y;
}

// A WPS Song file of one glyph that is a component: placed at (20, 10) at
// half size, it is the component's square drawn there.
TEST_F(OutlineService, WpsComponentsArePlacedByTheirBytes) {
  install(Kind::wps);
  // Down the left side, along the bottom, up the right side, back.
  ob::Bytes square = ob::wps_nibbles(std::vector<uint8_t>{0, 0, 0, 2, 100, 1, 100, 2, 0, 1, 0});
  // A move to (0, 0), then opcode 8: the five bytes of a component command
  // (component 0 at 20, 10, 50 % both ways), written as they stand.
  ob::Bytes glyph = {0x00, 0x00, 0x08, 0x08, 0x14, 0x0A, 0x32, 0x32};
  ob::GlyphTable table(ob::CHINESE_GLYPHS);
  table[0] = glyph;
  std::vector<uint8_t> file = ob::wps_library(table, false, false);
  constexpr uint32_t SONG_COMPONENTS = 482818;  // table entry 2: the Song file's
  uint32_t data_at = SONG_COMPONENTS + 16;
  if (file.size() < data_at + square.size()) file.resize(data_at + square.size());
  auto put24 = [&](uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 3; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put24(SONG_COMPONENTS, data_at);
  put24(SONG_COMPONENTS + 3, data_at + static_cast<uint32_t>(square.size()));
  std::copy(square.begin(), square.end(), file.begin() + data_at);
  tm.write_file("WPS/STDOT.PS", as_string(file), 'Q');
  font::FontSettings s;
  s.vector_name_head = "_";
  s.symbol_vector_file = "_";
  s.ucdos_curve_dir = "_";
  s.wps6_dir = "Q:\\WPS";
  s.wps_nt_file = "_";
  s.curve_fill = 3;
  tm.write_file("QIVOFONT.CFG", config_text(s), 'Q');
  std::optional<std::vector<uint8_t>> bits = draw(AH, 0, 168, 168);
  ASSERT_TRUE(bits);
  // The square (0..100 at 50 %) lies at x 20..70, y 10..60.
  int row_bytes = 21;
  auto ink = [&](int x, int y) {
    return ((*bits)[static_cast<size_t>(y * row_bytes + x / 8)] >> (7 - x % 8)) & 1;
  };
  EXPECT_EQ(ink(45, 35), 1);
  EXPECT_EQ(ink(21, 11), 1);
  EXPECT_EQ(ink(69, 59), 1);
  EXPECT_EQ(ink(10, 35), 0);
  EXPECT_EQ(ink(80, 35), 0);
  EXPECT_EQ(ink(45, 70), 0);
  EXPECT_EQ(ink_of(*bits), 51 * 51);
}

}  // namespace

namespace {

// The symbol libraries of each kind (HZKSLT, HZKPST, the King FHDOT.PS)
// serve the rows below 0xB0: ※ against FreeType's.
TEST_F(OutlineService, SymbolLibrariesOfEachKind) {
  ob::Face song(ob::SONG_FACE);
  song.fit_to(ob::symbol_characters());
  ob::PixelImage reference = ob::freetype_render(song, U'※', 128, 128);
  for (Kind kind : {Kind::vector, Kind::ucdos, Kind::wps}) {
    SCOPED_TRACE(static_cast<int>(kind));
    install(kind);
    std::optional<std::vector<uint8_t>> bits = draw(0xA1F9, 0, 128, 128);
    ASSERT_TRUE(bits);
    ob::InkDifference d = ob::compare(reference, ob::from_bitmap(*bits, 16, 128, 128));
    EXPECT_GT(ink_of(*bits), 500);
    EXPECT_LT(d.of_pixels(), 8.0);
  }
}

}  // namespace

namespace {

// The last glyphs of the King file lie past many wraps of its 16-bit
// offsets: each still found where it is.
TEST_F(OutlineService, KingIndexFindsGlyphsPastItsWraps) {
  install(Kind::wps);
  ob::Face hei(ob::HEI_FACE);
  hei.fit_to(ob::chinese_characters());
  for (int index : {3000, 6000, 6762}) {
    SCOPED_TRACE(index);
    uint16_t code = ob::chinese_code(index);
    std::optional<std::vector<uint8_t>> bits = draw(code, 3, 128, 128);
    ASSERT_TRUE(bits);
    ob::PixelImage reference = ob::freetype_render(hei, ob::unicode_of_gb2312(code), 128, 128);
    ob::InkDifference d = ob::compare(reference, ob::from_bitmap(*bits, 16, 128, 128));
    EXPECT_GT(d.ink, 500);
    EXPECT_LT(d.of_pixels(), 8.0);
  }
}

}  // namespace
