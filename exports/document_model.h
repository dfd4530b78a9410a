// A QIVO document read for export: its lines as the editor wrote them (soft
// or hard ends), each broken into runs of text that share one look, with
// the escapes that are not text (page breaks, control lines, printer data,
// boxes, pictures) taken out. The codes and escapes are the suite's own
// (common/document.h); this only says what each of them looks like.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/document.h"

namespace pc {
class Stream;
}

namespace exports {

// What the formatting codes have set at a point of a line.
struct TextStyle {
  int chinese_face = 0;  // 0 Song, 1 FangSong, 2 Kai, 3 Hei, ...
  int latin_face = 10;   // 0..9 the printer's faces, 10 the Chinese face's own
  qivo::CharSize size{qivo::DEFAULT_CHAR_HEIGHT, qivo::DEFAULT_CHAR_WIDTH};
  bool hollow = false;
  bool grey = false;
  int slant = 0;     // 0 upright, -1 left, 1 right
  int rotation = 0;  // 0, 90, 180, 270
  int relief = 0;    // depth 1..7
  int pattern = 0;   // glyph pattern 1..7
  // These start afresh with every line.
  bool boxed = false;
  bool superscript = false;
  bool subscript = false;
  bool overline = false;
  int underline = 0;    // style 1..7
  int background = -1;  // span background style 0..6

  bool operator==(const TextStyle&) const = default;
};

// One piece of a line: text in one style, or a picture.
struct Run {
  std::string text;  // GB2312 (marked ASCII already as ASCII, 0x7F as a blank)
  TextStyle style;
  bool is_image = false;
  std::string image_name;                                // the picture's file (DOS name)
  std::array<int, qivo::IMAGE_NUMBERS> image_numbers{};  // its numbers as written
};

enum class LineAlign { left, centre, right };

struct DocumentLine {
  std::string bytes;        // as read (cleaned, codes still in)
  bool soft_end = false;    // the paragraph goes on in the next line
  bool control = false;     // "^@...": never printed
  bool header = false;      // a running-header definition (a control line)
  bool page_break = false;  // "^^": the next line starts a page
  LineAlign align = LineAlign::left;
  std::vector<Run> runs;
};

struct Document {
  int version = 0;  // of the header; 0 without one
  std::vector<DocumentLine> lines;
};

// Reads a whole document from a stream opened "rb"; false on a read error.
bool read_document(pc::Stream& stream, Document& document);

// Breaks one line into runs; `carried` is the style the line starts with
// and becomes the style that carries over to the next line.
DocumentLine parse_document_line(const std::string& bytes, bool soft_end, TextStyle& carried);

// The text of the runs (pictures left out), GB2312.
std::string plain_text(const DocumentLine& line);

// The header text a running-header line defines, GB2312 ("" for other lines).
std::string running_header_text(const DocumentLine& line);

}  // namespace exports
