// The plain files (libraries 7-40): one glyph after the other, B bytes at
// index x B. The families differ in the rows they leave out and in how a
// glyph's bytes are ordered.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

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

}  // namespace font
