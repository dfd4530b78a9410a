// The outline regions of QIVOFONT.DAT: ten proportional single-byte faces,
// the `$` they share, the stand-in for glyph 241 of the Kai curve file, the
// symbols of row 0xAD and the table lines of row 0xA9.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outline_build {

constexpr const char* SINGLE_BYTE_FACE_0 =
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
// The faces of the single-byte outlines, face 0 first.
extern const char* const SINGLE_BYTE_FACES[10];

// Fills the regions into a QIVOFONT.DAT laid out for its bitmap glyphs
// (growing it to hold the table lines); false when a face is missing.
bool add_font_data_outlines(std::vector<uint8_t>& font_data, std::string& error);

}  // namespace outline_build
