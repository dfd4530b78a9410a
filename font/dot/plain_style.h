// The plain files (libraries 7-40): one glyph after the other, B bytes at
// index x B. The families differ in the rows they leave out and in how a
// glyph's bytes are ordered.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "font/dot/dot_reader.h"

namespace font {

constexpr int FIRST_CHINESE_LEAD = 0xB0;
// Files of one size above 16 dots start their Chinese characters at row 0.
constexpr int ROWS_BEFORE_CHINESE = 15;

// Clears the glyph area and reads `size` bytes of the glyph at `lead`
// (already adjusted for the file's absent rows) and the request's trail byte.
void read_plain_library_glyph(DotSource& source, int lead, int trail, std::size_t size,
                              std::span<uint8_t> work);

// The lead byte as a file of one size above 16 dots indexes it.
int lead_in_sized_file(int lead);

// Libraries 9-28 hold one size and kind each, under the UCDOS/2.13 names or
// the Tianhui ones: 24, 32, 40 and 48 dots of the kinds T (symbols), S, F,
// K and H, in that order.
constexpr int FIRST_ONE_SIZE_LIBRARY = 9;
constexpr int LAST_ONE_SIZE_LIBRARY = 28;
constexpr std::string_view ONE_SIZE_SLOTS[] = {
    "B", "G", "L", "Q", "V", "C", "H", "M", "R", "W",  // 9-18
    "D", "I", "N", "S", "X", "E", "J", "O", "T", "Y",  // 19-28
};
constexpr char SYMBOL_KIND = 'T';
// The size and kind of library n of 9-28 as its names carry them ("24T").
std::string one_size_name_part(int n);

}  // namespace font
