// What the dot-matrix families share: the GB2312 position of a character,
// plain positioned reads, the vertical-strip order, and the compressed
// glyph code of the WPS-style files.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "font/detail/library_file.h"
#include "font/dot/dot_reader.h"

namespace font {

constexpr int GB_FIRST_BYTE = 0xA1;
constexpr int GB_ROW_LENGTH = 94;

// row x 94 + column, with row and column counted from 0xA1, in the 16-bit
// signed arithmetic the files were indexed with: bytes below 0xA1 give
// negative positions, which lie before every file's start.
int16_t gb_index(int lead, int trail);

// Clears `glyph` and fills it from `offset` of the file; a negative offset
// or one past the end leaves it empty, a short file leaves it partial.
void read_plain_glyph(FontFile& file, int64_t offset, std::span<uint8_t> glyph);

// Vertical strips to rows: the file holds first all `height` bytes of the
// leftmost strip of 8 pixels, then the next strip; row i, byte j of the
// result is stored byte j x height + i. `copy` is scratch of the same size.
void strips_to_rows(std::span<uint8_t> glyph, int row_bytes, int height, std::span<uint8_t> copy);

// The compressed glyph code: a bit stream read from each byte's most
// significant bit. A 0 bit repeats the previous output byte (0 at the
// start); a 1 bit is followed by a 3-bit m and an (m + 1)-bit v, and the
// output byte is entry v of the code table. Decodes until `out` is full or
// the input is used up; returns the bytes written.
std::size_t decode_compressed_glyph(std::span<const uint8_t> input,
                                    const std::array<uint8_t, 256>& code_table,
                                    std::span<uint8_t> out);

}  // namespace font
