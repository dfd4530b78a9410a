#include "font/detail/reader_catalogue.h"

#include "font/outline/outline_kinds.h"

namespace font {

// The driver records, each in its family's file under font/dot/.
std::span<const DotDriver> wps_style_drivers();  // libraries 0-6 and 41-47
const DotDriver& hzk16_driver();                 // libraries 7 and 8
const DotDriver& ucdos_driver();                 // libraries 9-28 under the UCDOS/2.13 names
const DotDriver& tianhui_driver();               // libraries 9-28 under the Tianhui names
const DotDriver& wmdos_driver();                 // libraries 29-40

namespace {

// The dot-matrix catalogue: the records in the order their names are tried
// (libraries 9-28 appear twice; the UCDOS names go first).
using DriverOf = const DotDriver& (*)();
constexpr DriverOf DOT_CATALOGUE[] = {hzk16_driver, ucdos_driver, tianhui_driver, wmdos_driver};

std::vector<const DotDriver*> all_drivers() {
  std::vector<const DotDriver*> all;
  for (const DotDriver& d : wps_style_drivers()) all.push_back(&d);
  for (DriverOf driver : DOT_CATALOGUE) all.push_back(&driver());
  return all;
}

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

std::span<const DotDriver* const> dot_drivers() {
  static const std::vector<const DotDriver*> drivers = all_drivers();
  return drivers;
}

const DotDriver* dot_driver_named(std::string_view family) {
  for (const DotDriver* d : dot_drivers())
    if (d->family == family) return d;
  return nullptr;
}

std::vector<DotNameAttempt> dot_library_names(const FontSettings& settings,
                                              const std::string& program_dir, int n) {
  std::vector<DotNameAttempt> attempts;
  for (const DotDriver* d : dot_drivers()) {
    for (DotNameAttempt& a : d->attempts(settings, program_dir, n))
      attempts.push_back(std::move(a));
  }
  return attempts;
}

std::string_view dot_library_slots(int n) {
  for (const DotDriver* d : dot_drivers())
    if (d->serves(n)) return d->slots_of(n);
  return {};
}

bool dot_library_always_tried(int n) {
  for (const DotDriver* d : dot_drivers())
    if (d->always_tried_library == n) return true;
  return false;
}

const DotReader* dot_reader_for(int library, const DotDriver* driver) {
  if (driver) return driver->serves(library) ? driver->reader : nullptr;
  for (const DotDriver* d : dot_drivers())
    if (d->serves(library)) return d->reader;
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
