// The settings of the font service and the reader of QIVOFONT.CFG, which
// QIVOFD writes: 33 lines, each with its value before the first blank.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "formats/font_config_rows.h"

namespace pc {
class Dos;
}

namespace font {

// Fill method value meaning "choose automatically".
constexpr int FILL_AUTOMATIC = 10;

struct FontSettings {
  // Lines 0 to 28: names and name parts of the libraries, and the use-flags.
  std::string vector_name_head = "HZKSL";
  std::string vector_tail_simplified = "J";
  std::string vector_tail_traditional = "F";
  std::string symbol_vector_file = "HZKSLT";
  std::string wps_compressed_file = "C:\\XSDOS.LPH";
  std::string wps_nt_file = "C:\\WPSNT\\XSVI.DOT";
  std::string clib40_file = "C:\\CLIB40J.YS";
  std::string song24_file = "C:\\CLIBS.DOT";
  std::string fangsong24_file = "C:\\CLIBF.DOT";
  std::string kai24_file = "C:\\CLIBK.DOT";
  std::string hei24_file = "C:\\CLIBH.DOT";
  std::string hzk16_file = "C:\\UCDOS\\HZK16";
  std::string hzk16f_file = "C:\\UCDOS\\HZK16F";
  std::string ucdos_name_head = "HZK";
  std::string ucdos_name_tail = "";
  std::string wmdos_name_head = "GJ";
  std::string wmdos_name_tail = ".DAT";
  std::string wps6_dir = "";
  std::string ucdos_curve_dir = "";
  std::string curve_overlap = "NNXNNX";
  std::string curve_unit_size = "ABBBBB";
  std::string tianhui_symbol_file = "GBD24T";
  std::string tianhui_name_head = "GBJD";
  std::string tianhui_name_tail = "";
  std::string use_legend = "0";
  std::string use_tianhui = "0";
  std::string use_china_dragon = "0";
  std::string use_pdos = "0";
  std::string use_chaoxiang = "0";
  // Lines 29 to 32: single letters.
  bool curve_first = false;
  int vector_fill = 3;
  int curve_fill = FILL_AUTOMATIC;
  char cache_mode = 'A';
};

// One string setting: which member a line fills and how many characters it
// keeps.
struct StringSetting {
  std::string FontSettings::*value;
  std::size_t capacity;
};

// The capacities are the file format's (formats/font_config_rows.h), which
// QIVOFD checks the values it writes against.
constexpr StringSetting STRING_SETTINGS[] = {
    {&FontSettings::vector_name_head, formats::VALUE_CAPACITIES[0]},
    {&FontSettings::vector_tail_simplified, formats::VALUE_CAPACITIES[1]},
    {&FontSettings::vector_tail_traditional, formats::VALUE_CAPACITIES[2]},
    {&FontSettings::symbol_vector_file, formats::VALUE_CAPACITIES[3]},
    {&FontSettings::wps_compressed_file, formats::VALUE_CAPACITIES[4]},
    {&FontSettings::wps_nt_file, formats::VALUE_CAPACITIES[5]},
    {&FontSettings::clib40_file, formats::VALUE_CAPACITIES[6]},
    {&FontSettings::song24_file, formats::VALUE_CAPACITIES[7]},
    {&FontSettings::fangsong24_file, formats::VALUE_CAPACITIES[8]},
    {&FontSettings::kai24_file, formats::VALUE_CAPACITIES[9]},
    {&FontSettings::hei24_file, formats::VALUE_CAPACITIES[10]},
    {&FontSettings::hzk16_file, formats::VALUE_CAPACITIES[11]},
    {&FontSettings::hzk16f_file, formats::VALUE_CAPACITIES[12]},
    {&FontSettings::ucdos_name_head, formats::VALUE_CAPACITIES[13]},
    {&FontSettings::ucdos_name_tail, formats::VALUE_CAPACITIES[14]},
    {&FontSettings::wmdos_name_head, formats::VALUE_CAPACITIES[15]},
    {&FontSettings::wmdos_name_tail, formats::VALUE_CAPACITIES[16]},
    {&FontSettings::wps6_dir, formats::VALUE_CAPACITIES[17]},
    {&FontSettings::ucdos_curve_dir, formats::VALUE_CAPACITIES[18]},
    {&FontSettings::curve_overlap, formats::VALUE_CAPACITIES[19]},
    {&FontSettings::curve_unit_size, formats::VALUE_CAPACITIES[20]},
    {&FontSettings::tianhui_symbol_file, formats::VALUE_CAPACITIES[21]},
    {&FontSettings::tianhui_name_head, formats::VALUE_CAPACITIES[22]},
    {&FontSettings::tianhui_name_tail, formats::VALUE_CAPACITIES[23]},
    {&FontSettings::use_legend, formats::VALUE_CAPACITIES[24]},
    {&FontSettings::use_tianhui, formats::VALUE_CAPACITIES[25]},
    {&FontSettings::use_china_dragon, formats::VALUE_CAPACITIES[26]},
    {&FontSettings::use_pdos, formats::VALUE_CAPACITIES[27]},
    {&FontSettings::use_chaoxiang, formats::VALUE_CAPACITIES[28]},
};
constexpr int STRING_SETTING_LINES = static_cast<int>(std::size(STRING_SETTINGS));
constexpr int CURVE_FIRST_LINE = 29;
constexpr int VECTOR_FILL_LINE = 30;
constexpr int CURVE_FILL_LINE = 31;
constexpr int CACHE_MODE_LINE = 32;
constexpr int CONFIG_LINES = 33;
// A line is read into a buffer of 200 bytes, as the DOS runtime's fgets
// would: at most 199 characters, the line end included.
constexpr std::size_t CONFIG_LINE_BUFFER = 200;

// A setting whose value begins with '_' stands for a library that is absent.
inline bool names_absent_library(std::string_view value) {
  return !value.empty() && value.front() == '_';
}

// A use-flag is on when its value begins with 1 (so "10" is on too).
inline bool use_flag_on(std::string_view value) {
  return !value.empty() && value.front() == '1';
}

// Applies one line (numbered from 0) of QIVOFONT.CFG to the settings. The
// line is what the line reader gave, line end included. A name longer than
// its capacity would be cut into a name that is not the file's: the
// setting is then "_" (nothing there) and the answer false.
bool apply_config_line(FontSettings& settings, int line_number, std::string_view line);

// Reads QIVOFONT.CFG at `path`. A file that cannot be opened leaves every
// setting as it is. Each name refused for its length is told once on
// standard error.
void read_font_config(pc::Dos& dos, const std::string& path, FontSettings& settings);

}  // namespace font
