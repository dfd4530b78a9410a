// The dot-matrix libraries: how each of the 50 is named, which slots it
// provides, opening and switching the one open library, QIVOFONT.DAT, and
// the glyph readers' interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/service_state.h"
#include "font/dot/dot_reader.h"
#include "font/fontdata.h"
#include "fontproto/font_request.h"

namespace font {

// Slots (letters 'A'..'Y') that each dot-matrix library provides.
constexpr std::string_view DOT_LIBRARY_SLOTS[DOT_LIBRARIES] = {
    "AFBDGJNSX", "AFBG", "DJNSX", "BG", "BL", "BQ", "BV", "AF", "AF", "B",   // 0-9
    "G",         "L",    "Q",     "V",  "C",  "H",  "M",  "R",  "W",  "D",   // 10-19
    "I",         "N",    "S",     "X",  "E",  "J",  "O",  "T",  "Y",  "BG",  // 20-29
    "BL",        "BQ",   "BV",    "CH", "CM", "CR", "CW", "DI", "DN", "DS",  // 30-39
    "DX",        "AF",   "BG",    "E",  "J",  "O",  "T",  "Y",  "",   "",    // 40-49
};

constexpr int slot_of_letter(char letter) {
  return letter - 'A';
}

// Library numbers of the families.
constexpr int WPS_FULL_LIBRARY = 0;
constexpr int HZK16_LIBRARY = 7;
constexpr int HZK16F_LIBRARY = 8;
constexpr int FIRST_UCDOS_LIBRARY = 9;   // 9-28: UCDOS/2.13, else Tianhui
constexpr int FIRST_WMDOS_LIBRARY = 29;  // 29-40
constexpr int FIRST_WPS6_LIBRARY = 41;   // 41-47
constexpr int LAST_WPS6_LIBRARY = 47;

// One way of finding a library's file; a library may have two.
struct DotNameAttempt {
  std::string name;  // empty: this attempt fails without opening anything
  DotFamily family = DotFamily::plain;
  bool absent = false;  // named by '_': not present, never opened
};

// The attempts for library n, in order (empty for libraries 48 and 49).
std::vector<DotNameAttempt> dot_library_names(const FontSettings& settings,
                                              const std::string& program_dir, int n);

// The HZK16 layout, told apart by the file's length.
int hzk16_variant(uint32_t file_length);

// open_dot_library results.
constexpr int DOT_OPENED = 0;
constexpr int DOT_NOT_FOUND = -1;
constexpr int DOT_NOT_PRESENT = -2;

// Opens library n read-only as the one open dot-matrix library (closing the
// previous one) and records its family flags.
int open_dot_library(ServiceState& state, int n);
void close_dot_library(ServiceState& state);
// Makes library n the open one unless it is already; DOT_OPENED when it is.
int select_dot_library(ServiceState& state, int n);

// Which single-byte requests QIVOFONT.DAT's dot-matrix glyphs serve, by
// typeface and width + height.
constexpr int FIRST_DOT_SINGLE_BYTE_TYPEFACE = 10;
constexpr int MAX_DOT_SINGLE_BYTE_SUM = 54;
constexpr int MAX_NARROW_SINGLE_BYTE_SUM = 36;
constexpr int MIN_16_ROW_SINGLE_BYTE_SUM = 28;

// QIVOFONT.DAT: 0 when it opened, 1 when not (the init request's `status`).
std::string font_data_name(const std::string& program_dir);
int open_font_data(ServiceState& state);
void close_font_data(ServiceState& state);

// The glyph of a character from library `library` for dot-matrix slot
// `slot` (its row and size class), read into the work area; nothing when
// the library cannot be opened or holds no glyph.
std::optional<DotGlyph> read_dot_glyph(ServiceState& state, uint16_t char_code, int library,
                                       int slot);
// A 16 x 16 glyph that a resident Chinese system draws on the graphics screen.
std::optional<DotGlyph> capture_screen_glyph(ServiceState& state, uint16_t char_code);
// Draws a single-byte character: 0 when QIVOFONT.DAT is not open or nothing
// was drawn, 1 after a dot-matrix glyph, 2 after an outline glyph.
int read_single_byte_glyph(ServiceState& state, fontproto::FontRequestBlock& block);

}  // namespace font
