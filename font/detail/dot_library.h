// The dot-matrix libraries: opening and switching the one open library (the
// catalogue's driver records say how each of the 50 is named and which
// slots it provides), QIVOFONT.DAT, and reading a glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/detail/reader_catalogue.h"
#include "font/detail/service_state.h"
#include "font/dot/dot_reader.h"
#include "font/fontdata.h"
#include "fontproto/font_request.h"

namespace font {

constexpr int slot_of_letter(char letter) {
  return letter - 'A';
}

// The HZK16 libraries (the 16-dot ones the service prefers to screen
// capture; the builder and the tests name them too).
constexpr int HZK16_LIBRARY = 7;
constexpr int HZK16F_LIBRARY = 8;

// The HZK16 layout, told apart by the file's length.
int hzk16_variant(uint32_t file_length);

// open_dot_library results.
constexpr int DOT_OPENED = 0;
constexpr int DOT_NOT_FOUND = -1;
constexpr int DOT_NOT_PRESENT = -2;

// Opens library n read-only as the one open dot-matrix library (closing the
// previous one) and records its driver and what the driver notes of it.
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
