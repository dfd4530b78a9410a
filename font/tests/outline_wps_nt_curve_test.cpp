// The WPS NT library read as a curve file: a miniature library with a glyph
// in the table of each library number, and a different one where a WPS
// curve file of its own would keep it, read back through the readers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "font/detail/library_file.h"
#include "font/outline/outline_kinds.h"
#include "tools/outline/outline_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Where the WPS NT library keeps the tables of each library number.
constexpr uint32_t SYMBOL_TABLES = 2097152;
constexpr uint32_t SONG_TABLES = 2180949;
constexpr uint32_t FANGSONG_TABLES = 2758294;
constexpr uint32_t KAI_TABLES = 3475745;
constexpr uint32_t HEI_TABLES = 4196849;
// Song's component table in the NT library (a WPS curve file of its own
// keeps it at 482818).
constexpr uint32_t SONG_COMPONENTS = 498799;

constexpr int GLYPH = 100;
constexpr uint32_t DATA_FROM_TABLES = 20000;
constexpr uint32_t COMPONENT_DATA_FROM_TABLES = 40000;
constexpr uint32_t LIBRARY_BYTES = HEI_TABLES + 600000;

// A one-contour glyph whose shape tells which table it came from.
Bytes commands_of_square(int x, int side) {
  outline_build::Contour c{{static_cast<double>(x), 10}, {}};
  auto line = [&](double px, double py) {
    c.segments.push_back(outline_build::Segment{outline_build::Segment::line, {{px, py}}});
  };
  line(x, 10 + side);
  line(x + side, 10 + side);
  line(x + side, 10);
  line(x, 10);
  return outline_build::curve_commands({c});
}

void put24(Bytes& file, uint32_t at, uint32_t value) {
  file[at] = static_cast<uint8_t>(value);
  file[at + 1] = static_cast<uint8_t>(value >> 8);
  file[at + 2] = static_cast<uint8_t>(value >> 16);
}

// Entry `n` of the table at `table` (offsets from `tables`) and its data.
void put_entry(Bytes& file, uint32_t tables, uint32_t table, int n, uint32_t data_at,
               const Bytes& commands) {
  Bytes nibbles = outline_build::wps_nibbles(commands);
  uint32_t entry = tables + table + 3 * static_cast<uint32_t>(n);
  put24(file, entry, data_at);
  put24(file, entry + 3, data_at + static_cast<uint32_t>(nibbles.size()));
  std::copy(nibbles.begin(), nibbles.end(), file.begin() + tables + data_at);
}

struct Case {
  int typeface;
  uint32_t tables;
};

// Typefaces past Hei share the last tables.
constexpr Case CASES[] = {{24, SYMBOL_TABLES}, {0, SONG_TABLES}, {1, FANGSONG_TABLES},
                          {2, KAI_TABLES},     {3, HEI_TABLES},  {10, HEI_TABLES}};

class WpsNtLibrary : public ::testing::Test {
 protected:
  Bytes read(const font::OutlineReader& reader, int typeface, font::OutlineData& data) {
    font::OutlineSource source{file, nullptr, open, font::CurveStyle{}, *work};
    font::OutlineRequest request{0, typeface, GLYPH};
    int result = reader.read(source, request, data);
    if (result < 0) return {};
    return Bytes(work->stream.begin(), work->stream.begin() + data.stream_bytes);
  }

  Bytes library = Bytes(LIBRARY_BYTES);
  font::MemoryFontFile file{library};
  font::OutlineLibraryFile open{};
  std::unique_ptr<font::OutlineWork> work = std::make_unique<font::OutlineWork>();
};

TEST_F(WpsNtLibrary, EachLibraryNumberReadsItsOwnTables) {
  Bytes own_file_glyph = commands_of_square(5, 7);
  put_entry(library, 0, 0, GLYPH, 3000, own_file_glyph);
  for (const Case& c : CASES) {
    if (c.typeface == 10) continue;  // Hei's entry serves it too
    put_entry(library, c.tables, 0, GLYPH, DATA_FROM_TABLES, commands_of_square(c.typeface, 20));
  }
  open.wps_nt = true;
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.typeface);
    font::OutlineData data;
    int shape = c.typeface == 10 ? 3 : c.typeface;
    EXPECT_EQ(read(font::wps_nt_curve_reader(), c.typeface, data), commands_of_square(shape, 20));
  }
  // A WPS curve file of the typeface's own keeps its table at the start.
  open.wps_nt = false;
  font::OutlineData data;
  EXPECT_EQ(read(font::wps_curve_reader(), 0, data), own_file_glyph);
}

TEST_F(WpsNtLibrary, ComponentsComeFromTheLaterComponentTables) {
  put_entry(library, SONG_TABLES, 0, GLYPH, DATA_FROM_TABLES, commands_of_square(1, 20));
  Bytes component = commands_of_square(30, 40);
  put_entry(library, SONG_TABLES, SONG_COMPONENTS, 3, COMPONENT_DATA_FROM_TABLES, component);
  open.wps_nt = true;
  font::OutlineData data;
  ASSERT_FALSE(read(font::wps_nt_curve_reader(), 0, data).empty());
  ASSERT_TRUE(data.components);
  Bytes out(512);
  std::size_t n = data.components(3, out);
  out.resize(n);
  EXPECT_EQ(out, component);
}

TEST_F(WpsNtLibrary, AnEmptyEntryIsAMissingGlyph) {
  open.wps_nt = true;
  font::OutlineData data;
  font::OutlineSource source{file, nullptr, open, font::CurveStyle{}, *work};
  EXPECT_EQ(font::wps_nt_curve_reader().read(source, font::OutlineRequest{0, 0, GLYPH}, data),
            font::OUTLINE_MISSING);
}

}  // namespace
