/*
 * Maps a library number or an outline kind to the reader object that can decode it. Both lookups
 * are plain scans of constant tables whose rows hold reader functions, so a reader is fetched only
 * once its row matches. A dot lookup that finds nothing gives null, while an outline lookup falls
 * back to a reader that reports the glyph as missing.
 */
#include "font/detail/reader_catalogue.h"

#include "font/dot/dot_families.h"
#include "font/outline/outline_kinds.h"

namespace font {
namespace {

struct DotCatalogueEntry {
  int first_library;
  int last_library;
  DotFamily family;
  const DotReader& (*reader)();
};

// Libraries 9-28 appear twice: the opener tells which names found them.
constexpr DotCatalogueEntry DOT_CATALOGUE[] = {
    {0, 0, DotFamily::plain, wps_full_reader},   {1, 1, DotFamily::plain, wps_nt_reader},
    {2, 2, DotFamily::plain, clib40_reader},     {3, 6, DotFamily::plain, clib24_reader},
    {7, 8, DotFamily::plain, hzk16_reader},      {9, 28, DotFamily::ucdos, ucdos_reader},
    {9, 28, DotFamily::tianhui, tianhui_reader}, {29, 40, DotFamily::wmdos, wmdos_reader},
    {41, 47, DotFamily::wps6, wps6_reader},
};

struct OutlineCatalogueEntry {
  char kind;
  const OutlineReader& (*reader)();
};

constexpr OutlineCatalogueEntry OUTLINE_CATALOGUE[] = {
    {OUTLINE_VECTOR, vector_reader},           {OUTLINE_UCDOS_CURVE, ucdos_curve_reader},
    {OUTLINE_WPS_CURVE, wps_curve_reader},     {OUTLINE_WPS_NT, wps_nt_curve_reader},
    {OUTLINE_SINGLE_BYTE, single_byte_reader}, {OUTLINE_ROW_AD, row_ad_reader},
    {OUTLINE_TABLE_LINE, table_line_reader},
};

class NoOutlineReader : public OutlineReader {
 public:
  int read(OutlineSource&, const OutlineRequest&, OutlineData&) const override {
    return OUTLINE_MISSING;
  }
};

}  // namespace

const OutlineReader& no_outline_reader() {
  static const NoOutlineReader reader;
  return reader;
}

// Number and family must both match: library 12 with DotFamily::tianhui passes over the ucdos row
// and takes the next one. Null means that no row fits, so callers must test the result.
const DotReader* dot_reader_for(int library, DotFamily family) {
  for (const DotCatalogueEntry& e : DOT_CATALOGUE) {
    if (library >= e.first_library && library <= e.last_library && family == e.family)
      return &e.reader();
  }
  return nullptr;
}

// The result is usable for any kind, since an unknown one gets the reader that answers
// OUTLINE_MISSING.
const OutlineReader& outline_reader_for(char kind) {
  for (const OutlineCatalogueEntry& e : OUTLINE_CATALOGUE) {
    if (e.kind == kind) return e.reader();
  }
  return no_outline_reader();
}

// Only the two curve kinds survive as recorded; any other recorded kind is read as vector.
char outline_read_kind(char recorded, const OutlineLibraryFile& open) {
  if (recorded == OUTLINE_WPS_CURVE && open.wps_nt) return OUTLINE_WPS_NT;
  if (recorded == OUTLINE_UCDOS_CURVE || recorded == OUTLINE_WPS_CURVE) return recorded;
  return OUTLINE_VECTOR;
}

}  // namespace font
