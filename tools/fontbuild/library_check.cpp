#include "tools/fontbuild/library_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "font/detail/dot_library.h"
#include "font/detail/library_file.h"
#include "font/detail/reader_catalogue.h"

namespace fontbuild {
namespace {

constexpr std::size_t MAX_EXAMPLES = 5;

// The glyph as the service's reader gives it, upright; empty when the
// reader gives none.
GlyphBitmap read_back(const std::vector<uint8_t>& file, const LibraryUnderCheck& l, uint16_t code) {
  font::MemoryFontFile f(file);
  font::DotLibraryFile open;
  open.driver = l.family.empty() ? nullptr : font::dot_driver_named(l.family);
  open.hzk16_variant = font::hzk16_variant(static_cast<uint32_t>(file.size()));
  font::DotSource source{f, open};
  std::vector<uint8_t> work(font::WORK_AREA_SIZE);
  font::DotReadRequest request{code, l.typeface, l.library, l.size_class};
  const font::DotReader* reader = font::dot_reader_for(l.library, open.driver);
  if (!reader) return {};
  std::optional<font::DotGlyph> d = reader->read(source, request, work);
  if (!d) return {};
  GlyphBitmap g(d->width, d->height);
  for (int y = 0; y < d->height; ++y)
    for (int x = 0; x < d->width; ++x) {
      bool on = d->orientation == font::GlyphOrientation::horizontal
                    ? (work[static_cast<size_t>(y * d->row_bytes + x / 8)] >> (7 - x % 8)) & 1
                    : (work[static_cast<size_t>(x * d->row_bytes + y / 8)] >> (7 - y % 8)) & 1;
      if (on) g.set(x, y);
    }
  return g;
}

int ink_count(const GlyphBitmap& g) {
  int n = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) n += g.get(x, y);
  return n;
}

std::string hex(uint16_t code) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", code);
  return s;
}

// What is wrong with one glyph, or nothing. `offset` gets its distance
// from the fit's place, `lost` the ink it lacks.
std::string fault_of(const GlyphBitmap& got, const PlacedGlyph& want, int pixels, int& offset,
                     long& lost) {
  InkBox w = ink_box(want.bitmap);
  InkBox g = got.empty() ? InkBox{} : ink_box(got);
  int want_ink = ink_count(want.bitmap);
  int got_ink = got.empty() ? 0 : ink_count(got);
  lost = std::max(0, want_ink - got_ink);
  if (got.width != pixels || got.height != pixels) return "not a cell of the library's size";
  if (g.empty()) return "no ink";
  if (got_ink < want_ink)
    return "loses " + std::to_string(want_ink - got_ink) + " of the " + std::to_string(want_ink) +
           " pixels of FreeType's glyph";
  if (got_ink > want_ink)
    return "has " + std::to_string(got_ink) + " pixels, FreeType's glyph " +
           std::to_string(want_ink);
  int dx = g.x0 - (w.x0 + want.left), dy = g.y0 - (w.y0 + want.top);
  offset = std::max(std::abs(dx), std::abs(dy));
  for (int y = 0; y < w.height(); ++y)
    for (int x = 0; x < w.width(); ++x)
      if (want.bitmap.get(w.x0 + x, w.y0 + y) != got.get(g.x0 + x, g.y0 + y))
        return "not FreeType's glyph";
  if (offset > MAX_GLYPH_OFFSET)
    return std::to_string(dx) + "," + std::to_string(dy) + " pixels from the fit's place";
  return {};
}

}  // namespace

CheckReport check_library(const std::vector<uint8_t>& file, const LibraryUnderCheck& l) {
  CheckReport report;
  int pixels = font::glyph_pixels(l.size_class);
  InkBox all;
  auto fail = [&](const std::string& what) {
    ++report.failed;
    if (report.examples.size() < MAX_EXAMPLES) report.examples.push_back(what);
  };
  for (uint16_t code : l.codes) {
    PlacedGlyph want = l.reference(code);
    if (ink_box(want.bitmap).empty()) continue;
    ++report.glyphs;
    GlyphBitmap got = read_back(file, l, code);
    int offset = 0;
    long lost = 0;
    std::string fault = fault_of(got, want, pixels, offset, lost);
    report.lost_pixels += lost;
    report.worst_offset = std::max(report.worst_offset, offset);
    if (!fault.empty()) {
      fail(hex(code) + ": " + fault);
      continue;
    }
    InkBox g = ink_box(got);
    all = all.empty() ? g
                      : InkBox{std::min(all.x0, g.x0), std::min(all.y0, g.y0),
                               std::max(all.x1, g.x1), std::max(all.y1, g.y1)};
  }
  if (all.empty()) return report;
  // Fitted by its ink box or its em box, the face reaches two opposite
  // edges of the cell, and its ink, all glyphs together, is centred.
  bool fills = (all.x0 <= MAX_GLYPH_OFFSET && all.x1 >= pixels - 1 - MAX_GLYPH_OFFSET) ||
               (all.y0 <= MAX_GLYPH_OFFSET && all.y1 >= pixels - 1 - MAX_GLYPH_OFFSET);
  if (!fills) fail("the glyphs do not fill the cell");
  int off_x = std::abs(all.x0 - (pixels - 1 - all.x1)),
      off_y = std::abs(all.y0 - (pixels - 1 - all.y1));
  if (off_x > 2 * MAX_GLYPH_OFFSET || off_y > 2 * MAX_GLYPH_OFFSET)
    fail("the glyphs' ink is off the cell's centre");
  return report;
}

}  // namespace fontbuild
