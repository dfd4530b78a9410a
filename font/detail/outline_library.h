// The outline libraries: the typeface table, how vector and curve library
// files are named and opened (one outline file is open at a time), and the
// entries that draw an outline glyph through the catalogue's readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/service_state.h"
#include "fontproto/font_request.h"

namespace font {

struct OutlineTypeface {
  int code;               // the library's typeface code (21 and up: stored as point lists)
  int unit;               // vector unit square
  std::string_view name;  // the two letters in the library file names
};

constexpr std::array<OutlineTypeface, OUTLINE_TYPEFACES> OUTLINE_TYPEFACE_TABLE = {{
    {0, 96, "ST"},   {1, 96, "FS"},   {2, 96, "KT"},   {3, 96, "HT"},   {4, 115, "WB"},
    {5, 128, "LS"},  {6, 128, "XY"},  {7, 96, "BS"},   {8, 128, "XK"},  {11, 128, "LB"},
    {12, 128, "DH"}, {13, 111, "YT"}, {14, 128, "MH"}, {15, 96, "ST"},  {16, 96, "FS"},
    {17, 96, "KT"},  {18, 96, "HT"},  {21, 256, "XY"}, {22, 256, "ZY"}, {23, 256, "LB"},
    {24, 256, "DH"}, {25, 256, "WB"}, {26, 128, "XK"}, {27, 256, "HB"}, {-1, 128, ""},
}};

constexpr int LAST_SIMPLIFIED_TYPEFACE = 12;
constexpr int LAST_TRADITIONAL_TYPEFACE = 23;

// One way of finding an outline library's file.
struct OutlineNameAttempt {
  std::string name;
  bool absent = false;            // named by '_': never opened
  bool three_byte_index = false;  // vector libraries named "\VL...LIB"
};

std::vector<OutlineNameAttempt> vector_library_names(const FontSettings& settings,
                                                     const std::string& program_dir, int t);
std::vector<OutlineNameAttempt> ucdos_curve_names(const FontSettings& settings, int t);
// The WPS curve file number of a typeface; above 8 there is none.
int wps_curve_number(int t);
constexpr int LAST_WPS_CURVE_NUMBER = 8;
std::vector<OutlineNameAttempt> wps_curve_names(const FontSettings& settings, int k);
// The unit square of a curve_unit_size letter.
int curve_unit_of_letter(char letter);

// Each opens typeface t's library as the one open outline file (closing the
// previous one); false when there is none.
bool open_vector_library(ServiceState& state, int t);
bool open_curve_library(ServiceState& state, int t);
// Curve first when the configuration says so, vector first otherwise.
bool open_outline_library(ServiceState& state, int t);
void close_outline_library(ServiceState& state);

// Draws the glyph of the block's character from outline typeface t into the
// client's bitmap: the number of contour words on success, 0 or less when
// the glyph cannot be read.
int draw_outline_glyph(ServiceState& state, fontproto::FontRequestBlock& block, int t);
// Draws a table-line character of row 0xA9 from its outline in QIVOFONT.DAT;
// false when the file holds none for it.
bool draw_table_line_glyph(ServiceState& state, fontproto::FontRequestBlock& block);
// Draws single-byte character c from QIVOFONT.DAT's outlines (typefaces 0-9
// proportional, 10 and 11-20 monospaced): as draw_outline_glyph.
int read_single_byte_outline(ServiceState& state, fontproto::FontRequestBlock& block, int c);

}  // namespace font
