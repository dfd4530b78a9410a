// The families in the WPS style (libraries 0-6 and 41-47), one row each:
// they differ only in their numbers, names and layout; the reading is
// wps_style.cpp's.
//
// - wps_full: the WPS full library (XSDOS.LPH): 16-dot and 24-dot glyphs
//   plain, the 24-dot part after the 81 rows of the 16-dot one and stored by
//   columns, the larger sizes compressed after the end of the 24-dot part.
// - wps_nt: the WPS NT library (XSVI.DOT): every glyph in vertical strips;
//   the 24-dot part lacks four rows before the Chinese characters.
// - clib: the compressed 40-dot library (CLIB40J.YS: 40-dot symbols,
//   FangSong, Kai and Hei and 48-dot Song, each kind with its code table
//   and index) and the 24-dot libraries of one typeface each (CLIBS.DOT,
//   CLIBF.DOT, CLIBK.DOT, CLIBH.DOT: every character area, by columns).
// - wps6: the WPS 6.0 libraries (CLIB16J.DOT ... CLIB48H.DOT): every glyph
//   in vertical strips, the large ones compressed behind absolute 3-byte
//   offsets. CLIB16J.DOT's Chinese rows are taken to lie as in the other
//   16-dot files: six rows lowered from 0xB0 on.
#include <array>
#include <vector>

#include "font/dot/dot_driver.h"
#include "font/dot/wps_style.h"

namespace font {
namespace {

// Where the WPS full library's compressed sizes begin: the end of its plain
// 16- and 24-dot parts. A shorter file of that name (a stub) would take its
// nine slots and draw nothing, so it is refused like a missing one.
constexpr uint32_t WPS_FULL_PLAIN_END = 791'856;

constexpr std::string_view WPS_FULL_SLOTS[] = {"AFBDGJNSX"};
constexpr SettingFile WPS_FULL_FILES[] = {&FontSettings::wps_compressed_file};
constexpr std::string_view WPS_NT_SLOTS[] = {"AFBG"};
constexpr SettingFile WPS_NT_FILES[] = {&FontSettings::wps_nt_file};
constexpr std::string_view CLIB_SLOTS[] = {"DJNSX", "BG", "BL", "BQ", "BV"};
constexpr SettingFile CLIB_FILES[] = {&FontSettings::clib40_file, &FontSettings::song24_file,
                                      &FontSettings::fangsong24_file, &FontSettings::kai24_file,
                                      &FontSettings::hei24_file};
constexpr int FIRST_WPS6_LIBRARY = 41;
constexpr std::string_view WPS6_SLOTS[] = {"AF", "BG", "E", "J", "O", "T", "Y"};
constexpr std::string_view WPS6_NAME_PARTS = "16J24J48A48S48F48K48H";

std::vector<DotNameAttempt> wps6_names(const DotDriver& self, const FontSettings& s,
                                       const std::string&, int n) {
  std::string dir = s.wps6_dir;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  std::string_view part =
      WPS6_NAME_PARTS.substr(static_cast<std::size_t>(3 * (n - FIRST_WPS6_LIBRARY)), 3);
  return {name_attempt(self, dir + "CLIB" + std::string(part) + ".DOT", s.wps6_dir)};
}

struct WpsStyleFamily {
  DotDriver driver;  // without its reader, which the layout gives
  WpsStyleLayout layout;
};

const WpsStyleFamily FAMILIES[] = {
    {{.family = "wps_full",
      .first_library = 0,
      .last_library = 0,
      .slots = WPS_FULL_SLOTS,
      .file_settings = WPS_FULL_FILES,
      .minimum_length = WPS_FULL_PLAIN_END},
     {.rows_absent_24 = 6,
      .base_24 = 243648,
      .vertical_24 = true,
      .strips = false,
      .large_base = WPS_FULL_PLAIN_END,
      .kind_bases = true,
      .three_byte_index = false}},
    {{.family = "wps_nt",
      .first_library = 1,
      .last_library = 1,
      .slots = WPS_NT_SLOTS,
      .file_settings = WPS_NT_FILES},
     {.rows_absent_24 = 4,
      .base_24 = 372632,
      .vertical_24 = false,
      .strips = true,
      .large_base = 0,
      .kind_bases = true,
      .three_byte_index = false}},
    {{.family = "clib",
      .first_library = 2,
      .last_library = 6,
      .slots = CLIB_SLOTS,
      .file_settings = CLIB_FILES},
     {.rows_absent_24 = 0,
      .base_24 = 0,
      .vertical_24 = true,
      .strips = false,
      .large_base = 0,
      .kind_bases = true,
      .three_byte_index = false}},
    {{.family = "wps6",
      .first_library = FIRST_WPS6_LIBRARY,
      .last_library = 47,
      .slots = WPS6_SLOTS,
      .names = wps6_names},
     {.rows_absent_24 = 4,
      .base_24 = 0,
      .vertical_24 = false,
      .strips = true,
      .large_base = 0,
      .kind_bases = false,
      .three_byte_index = true}},
};

struct Built {
  std::vector<WpsStyleReader> readers;
  std::vector<DotDriver> drivers;
};

Built build() {
  Built b;
  b.readers.reserve(std::size(FAMILIES));
  for (const WpsStyleFamily& f : FAMILIES) b.readers.emplace_back(f.layout);
  for (std::size_t i = 0; i < std::size(FAMILIES); ++i) {
    DotDriver d = FAMILIES[i].driver;
    d.reader = &b.readers[i];
    b.drivers.push_back(d);
  }
  return b;
}

}  // namespace

std::span<const DotDriver> wps_style_drivers() {
  static const Built built = build();
  return built.drivers;
}

}  // namespace font
