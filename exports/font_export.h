// `qivo export font`: a dot-matrix font library as a BDF 2.1 font, drawn
// glyph by glyph by the suite's own font service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
class HostIo;
}

namespace exports {

// `args` begin with "font".
int export_font(const std::vector<std::string>& args, pc::HostIo& io,
                const std::string& program_dir);

// Outline libraries (vector HZKSL..., curve HZKPS...) go to TrueType.
bool is_outline_library(const std::string& path);
int export_outline_font(const std::string& library, const std::string& out,
                        const std::string& program_dir, pc::HostIo& io);

// One glyph of a BDF font: its Unicode code point and its rows, each
// (pixels + 7) / 8 bytes, the leftmost pixel the highest bit.
struct BdfGlyph {
  uint32_t code_point = 0;
  std::vector<uint8_t> rows;
};

struct BdfFont {
  std::string family;            // FAMILY_NAME
  std::string weight;            // WEIGHT_NAME
  std::string source;            // where it came from, for a comment
  int pixels = 16;               // the glyph cell, square
  std::vector<BdfGlyph> glyphs;  // ascending code points
};

// The BDF 2.1 text of the font.
std::string bdf_text(const BdfFont& font);

}  // namespace exports
