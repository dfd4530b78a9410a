// Writers of the outline library files: each the exact inverse of the
// service's reader of that kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/outline/outline_encode.h"

namespace outline_build {

// Glyph data by glyph index; an empty entry is a glyph the library lacks.
using GlyphTable = std::vector<Bytes>;

// Vector library: 6-byte entries (4-byte offset, 2-byte length), or with
// `three_byte_index` 3-byte offsets whose successor ends each glyph.
Bytes vector_library(const GlyphTable& glyphs, bool three_byte_index = false);
// UCDOS curve library: 6-byte entries (offset, 2-byte length).
Bytes ucdos_library(const GlyphTable& glyphs);
// WPS curve file: 3-byte offsets whose successor ends each glyph; with
// `king` the "King" header, the index from byte 48 with its rotated bytes
// and 16-bit offsets, and the symbols from entry 940 on. Empty when a King
// file would need more wraps of its offsets than a reader records.
Bytes wps_library(const GlyphTable& glyphs, bool king, bool symbols);

bool write_file(const std::string& path, const Bytes& bytes);

}  // namespace outline_build
