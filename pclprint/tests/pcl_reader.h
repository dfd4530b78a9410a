// A reader of the printer data QIVOPCL writes, for the tests: a tokenizer of
// PCL 5 escape sequences (two-character, parameterized and combined, raster
// rows with their data), PJL lines after the universal exit, and HP-GL/2
// instructions between ESC%1B and ESC%0A; and a small interpreter that
// follows the cursor, faces and sizes and collects what lands on each page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pcl_test {

struct PclToken {
  enum Kind { TEXT, COMMAND, PJL, HPGL, RASTER_ROW, CONTROL };
  Kind kind = TEXT;
  size_t offset = 0;
  // COMMAND: the key ("E", "*pX", "(sT", "(C" for a symbol set) and value.
  std::string key;
  std::string value;
  // TEXT, PJL, HPGL (mnemonic and parameters), RASTER_ROW: the bytes.
  std::string bytes;
};

struct PclParse {
  std::vector<PclToken> tokens;
  std::vector<std::string> errors;  // unknown or malformed sequences, unbalanced modes
};

// Tokenizes and checks: every escape known, raster rows only inside a raster
// graphic, every raster graphic and HP-GL/2 part closed.
PclParse parse_pcl(std::string_view bytes);

struct Glyph {
  int x = 0;
  int y = 0;
  std::string bytes;    // one character (one or two bytes)
  std::string face;     // the last "(s...T" typeface value with its weight: "0b37357T"
  std::string symbols;  // the last symbol set: "18C", "Z"
  int height = 0;       // the last "(s...V" value
  int rotation = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string fill;  // "0P", "1P", "30g2P" ...
};

struct Page {
  std::vector<Glyph> glyphs;
  std::vector<Rect> rects;
  std::vector<std::string> hpgl;  // HP-GL/2 instructions
  int raster_rows = 0;
  int min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // of every cursor position
  bool any_position = false;
};

struct PclDocument {
  std::vector<Page> pages;  // one per page eject (the last by ESC E)
  int ejects = 0;
  int resets = 0;
  std::vector<std::string> errors;
};

PclDocument interpret_pcl(std::string_view bytes);

// The text of a page's glyphs in order, as UTF-8 ("" for other bytes).
std::string page_text(const Page& page);

}  // namespace pcl_test
