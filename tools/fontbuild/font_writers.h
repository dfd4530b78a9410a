// Writers of the dot-matrix formats the service reads, each the exact
// inverse of its reader: the HZK16 file, the UCDOS libraries of one size
// and kind, the compressed WPS-style library and QIVOFONT.DAT.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/fontbuild/glyph_bitmap.h"

namespace fontbuild {

// The glyph of a GB2312 code (lead byte high) at the size asked for; an
// empty bitmap for a character the face does not have.
using GlyphSource = std::function<GlyphBitmap(uint16_t code)>;

// Every GB2312 position of a library's rows, in file order.
std::vector<uint16_t> codes_of_rows(int first_lead, int last_lead);

// Glyph bytes as the files store them: rows of `row_bytes`, or columns
// (each `column_bytes` long, the top pixel in the first byte's top bit).
std::vector<uint8_t> glyph_rows(const GlyphBitmap& g, int row_bytes, int rows);
std::vector<uint8_t> glyph_columns(const GlyphBitmap& g, int column_bytes, int columns);

// HZK16 with every row from 0xA1 to 0xF7 (the layout told by a length
// above 243 488 bytes other than 258 688).
std::vector<uint8_t> write_hzk16(const GlyphSource& glyphs);

// A UCDOS library of one size class (1-4: 24 to 48 dots) and kind: 'T'
// holds the symbol rows 0xA1-0xAF, the others the Chinese rows from 0xB0.
// 24-dot glyphs are stored by columns, larger ones by rows.
std::vector<uint8_t> write_ucdos_library(char kind, int size_class, const GlyphSource& glyphs);

// The compressed 40-dot library (CLIB40J.YS): per kind its code table, its
// index and the bit streams, at the kind's base. `glyphs_of_kind(kind)`
// gives the source of a kind and its size class, or nothing for a kind the
// library leaves empty. Fails (empty result, `error` set) when a kind's
// data do not fit before the next kind's base.
struct KindSource {
  int kind;        // 1 symbols, 2 Song, 3 FangSong, 4 Kai, 5 Hei
  int size_class;  // 3 (40 dots) or 4 (48 dots)
  GlyphSource glyphs;
};
std::vector<uint8_t> write_clib40(const std::vector<KindSource>& kinds, std::string& error);

// The compressed code of one glyph with a code table, and a code table for
// a set of glyphs (the most frequent bytes first, so they take the
// shortest codes).
std::vector<uint8_t> encode_compressed_glyph(const std::vector<uint8_t>& glyph,
                                             const std::array<uint8_t, 256>& code_table);
std::array<uint8_t, 256> make_code_table(const std::vector<std::vector<uint8_t>>& glyphs);

// QIVOFONT.DAT's bitmap regions from three sources of single-byte glyphs:
// 24 rows x 12 columns, 8 x 16 and 8 x 12. The outline regions are left
// zero for `add_outline_regions`.
struct SingleByteSources {
  std::function<GlyphBitmap(int c)> glyph_24;  // 12 x 24
  std::function<GlyphBitmap(int c)> glyph_16;  // 8 x 16
  std::function<GlyphBitmap(int c)> glyph_12;  // 8 x 12
};
std::vector<uint8_t> write_font_data(const SingleByteSources& sources);
// The outline regions of QIVOFONT.DAT: the outline side's builder fills
// them into the file laid out by write_font_data (it may grow the file).
void add_outline_regions(std::vector<uint8_t>& font_data);

}  // namespace fontbuild
