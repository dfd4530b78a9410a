// A face of a free font rendered by FreeType into square cells of a fixed
// pixel size, black and white, for the builders.
#pragma once

#include <memory>
#include <string>

#include "tools/fontbuild/glyph_bitmap.h"

namespace fontbuild {

class FreetypeFace {
 public:
  // Opens face `index` of the file at `pixels` (a bitmap font's strike of
  // that size, or the outline scaled to it). Throws std::runtime_error.
  FreetypeFace(const std::string& path, int index, int pixels);
  ~FreetypeFace();
  FreetypeFace(const FreetypeFace&) = delete;
  FreetypeFace& operator=(const FreetypeFace&) = delete;

  // The character in a cell_width x pixels cell: FreeType's monochrome
  // bitmap put at its left bearing, its baseline where the face's ascent
  // and descent divide the cell. Empty when the face lacks the character.
  GlyphBitmap render(char32_t code, int cell_width = 0) const;
  int pixels() const { return pixels_; }
  int baseline() const { return baseline_; }

 private:
  struct Library;
  std::unique_ptr<Library> ft_;
  int pixels_;
  int baseline_ = 0;
};

// The Unicode character of a GB2312 code (lead byte high, or a single byte
// below 0x80); 0 when the code is none.
char32_t unicode_of_gb2312(uint16_t code);

}  // namespace fontbuild
