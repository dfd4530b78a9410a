// The libraries in build/dos against FreeType's own rendering of the same
// face at the same size: the same glyph, pixel for pixel, for characters of
// the symbol rows, level 1 and level 2, written here again with FreeType
// alone for the faces whose em box holds their glyphs (Song, Kai): the
// glyph sits in its cell at its left bearing, its baseline where the
// face's ascent and descent divide the cell. The 16-dot strike's glyphs
// are taller than its ascent and descent put them: their tops sit at the
// cell's top. The faces fitted by their ink box (Hei) and every glyph of
// every library are the builder's self-check (fontbuild_self_check).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/detail/dot_library.h"
#include "font/detail/library_file.h"
#include "font/detail/reader_catalogue.h"

namespace {

// A file that cannot be opened yields an empty vector, because the iterators of a failed stream
// are equal at once; the tests use that to tell a missing library.
std::vector<uint8_t> built(const std::string& name) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts through iconv instead of the builder's own unicode_of_gb2312, so a wrong mapping there
// cannot cancel itself out. The four output bytes land directly in a uint32_t, which fits a
// little-endian machine. A failed conversion gives 0.
char32_t unicode(uint16_t code) {
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  uint32_t out = 0;
  char* ip = in;
  char* op = reinterpret_cast<char*>(&out);
  size_t il = 2, ol = 4;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return r == static_cast<size_t>(-1) ? 0 : out;
}

using Cells = std::vector<std::string>;

// `top_at_ascent`: the baseline at the face's ascent below the cell's top.
Cells freetype_cell(const std::string& path, int pixels, char32_t ch, bool top_at_ascent = false) {
  Cells cell(static_cast<size_t>(pixels), std::string(static_cast<size_t>(pixels), '.'));
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, path.c_str(), 0, &face)) return {};
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  double asc = static_cast<double>(face->size->metrics.ascender);
  double desc = -static_cast<double>(face->size->metrics.descender);
  int baseline = top_at_ascent ? static_cast<int>(asc / 64)
                               : static_cast<int>(std::lround(pixels * asc / (asc + desc)));
  if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0 &&
      FT_Get_Char_Index(face, ch) != 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned y = 0; y < b.rows; ++y)
      for (unsigned x = 0; x < b.width; ++x) {
        if (!((b.buffer[y * static_cast<unsigned>(b.pitch) + x / 8] >> (7 - x % 8)) & 1)) continue;
        int cx = face->glyph->bitmap_left + static_cast<int>(x);
        int cy = baseline - face->glyph->bitmap_top + static_cast<int>(y);
        if (cx >= 0 && cy >= 0 && cx < pixels && cy < pixels)
          cell[static_cast<size_t>(cy)][static_cast<size_t>(cx)] = '#';
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return cell;
}

Cells library_cell(const std::vector<uint8_t>& file, font::DotLibraryFile open, int library,
                   uint16_t code, int size_class, int typeface) {
  font::MemoryFontFile f(file);
  font::DotSource source{f, open};
  std::vector<uint8_t> work(font::WORK_AREA_SIZE);
  font::DotReadRequest request{code, typeface, library, size_class};
  std::optional<font::DotGlyph> d =
      font::dot_reader_for(library, open.driver)->read(source, request, work);
  if (!d) return {};
  Cells cell(static_cast<size_t>(d->height), std::string(static_cast<size_t>(d->width), '.'));
  for (int y = 0; y < d->height; ++y)
    for (int x = 0; x < d->width; ++x) {
      bool on = d->orientation == font::GlyphOrientation::horizontal
                    ? (work[static_cast<size_t>(y * d->row_bytes + x / 8)] >> (7 - x % 8)) & 1
                    : (work[static_cast<size_t>(x * d->row_bytes + y / 8)] >> (7 - y % 8)) & 1;
      if (on) cell[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  return cell;
}

// Symbols, level 1 and level 2.
const uint16_t SAMPLE[] = {0xA3C1, 0xA1F3, 0xA4A2, 0xB0A1, 0xBDE7,
                           0xD3C0, 0xD7F9, 0xD8A1, 0xE4E9, 0xF7FE};

struct Library {
  std::string file;
  int library;
  const char* family;  // the driver record's family; empty: the library's first
  int size_class;
  int typeface;  // the slot row's typeface (compressed kinds)
  std::string face;
  bool symbols_only;
  bool chinese_only;
  bool strike = false;  // the 16-dot bitmap face
};

TEST(FreetypeCrosscheck, BuiltGlyphsAreFreetypesGlyphs) {
  const std::string song = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf";
  const std::string kai = "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf";
  const Library libraries[] = {
      {"HZK16", 7, "", 0, 0, "/usr/share/fonts/X11/misc/wenquanyi_12pt.pcf", false, false, true},
      {"HZK24S", 10, "ucdos", 1, 0, song, false, true},
      {"HZK32K", 17, "ucdos", 2, 0, kai, false, true},
      {"HZK40K", 22, "ucdos", 3, 0, kai, false, true},
      {"HZK32T", 14, "ucdos", 2, 0, song, true, false},
      {"HZK48S", 25, "ucdos", 4, 0, song, false, true},
      {"CLIB40J.YS", 2, "", 3, 2, kai, false, true},
      {"CLIB40J.YS", 2, "", 4, 0, song, false, true},
      {"CLIB40J.YS", 2, "", 3, 0, song, true, false},
  };
  for (const Library& l : libraries) {
    std::vector<uint8_t> file = built(l.file);
    ASSERT_FALSE(file.empty()) << l.file;
    font::DotLibraryFile open;
    open.driver = *l.family ? font::dot_driver_named(l.family) : nullptr;
    open.hzk16_variant = font::hzk16_variant(static_cast<uint32_t>(file.size()));
    int pixels = 16 + 8 * l.size_class;
    int inked = 0;
    for (uint16_t code : SAMPLE) {
      bool symbol = code < 0xB000;
      if ((l.symbols_only && !symbol) || (l.chinese_only && symbol)) continue;
      Cells expected = freetype_cell(l.face, pixels, unicode(code), l.strike);
      Cells got = library_cell(file, open, l.library, code, l.size_class, l.typeface);
      EXPECT_EQ(got, expected) << l.file << " " << pixels << " " << std::hex << code;
      for (const std::string& row : got)
        inked += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    }
    EXPECT_GT(inked, 0) << l.file;
  }
}

TEST(FreetypeCrosscheck, Hzk16fHoldsTheTraditionalForms) {
  std::vector<uint8_t> file = built("HZK16F");
  ASSERT_FALSE(file.empty()) << "HZK16F is not built (opencc is in scripts/packages.txt)";
  const std::string face = "/usr/share/fonts/X11/misc/wenquanyi_12pt.pcf";
  font::DotLibraryFile open;
  open.hzk16_variant = font::hzk16_variant(static_cast<uint32_t>(file.size()));
  struct Case {
    uint16_t code;
    char32_t form;
  };
  // 爱 as 愛, 发 as 發, 啊 unchanged, a symbol unchanged.
  for (const Case& c :
       {Case{0xB0AE, 0x611B}, Case{0xB7A2, 0x767C}, Case{0xB0A1, 0x554A}, Case{0xA3C1, 0xFF21}}) {
    EXPECT_EQ(library_cell(file, open, 8, c.code, 0, 0), freetype_cell(face, 16, c.form, true))
        << std::hex << c.code;
  }
}

}  // namespace
