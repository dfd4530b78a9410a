// The PCL command builders of QIVOPCL: printer types and their units, the
// cursor moves, sizes, faces, slant and glyph patterns of the HP LaserJet 4
// family (type 0) and the LX family (types 1-4), appended to a line's record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/canvas.h"

namespace qivopcl {

enum PrinterType : int {
  PRINTER_HP = 0,
  PRINTER_LX3A = 1,
  PRINTER_LX4B = 2,
  PRINTER_LX6A = 3,
  PRINTER_LX6B = 4,
};
inline constexpr int PRINTER_TYPES = 5;

constexpr bool is_lx(int type) {
  return type != PRINTER_HP;
}

// Layout units (1/180 inch) to printer dots: 5/3 at 300 dpi, 20/9 at 400
// dpi, 10/3 at 600 dpi, always rounded down.
constexpr int units_to_dots(int type, int units) {
  if (type == PRINTER_LX4B) return units * 20 / 9;
  if (type == PRINTER_LX6B) return units * 10 / 3;
  return units * 5 / 3;
}
constexpr int mm_to_dots(int type, int mm) {
  return static_cast<int>(static_cast<int32_t>(mm) * units_to_dots(type, 180) * 10 / 254);
}
constexpr int mm_to_units(int mm) {
  return static_cast<int>(static_cast<int32_t>(mm) * 1800 / 254);
}

// Bits of the LX style word ("ESC(s-{style}S").
inline constexpr int STYLE_SLANT = 0x001;
inline constexpr int STYLE_PATTERN = 0x020 | 0x100;
inline constexpr int STYLE_WHITE = 0x200;
inline constexpr int STYLE_BOX = 0x400;

inline constexpr int PATTERN_SOLID = 0;
inline constexpr int PATTERN_GREY = 8;  // the grey characters (90 % shading)
inline constexpr int PATTERN_WHITE = 9;

inline constexpr int Y_UNKNOWN = -32768;

inline constexpr char ESC = '\x1b';

// A line's record and the cursor row the printer was last sent to.
class PclRecord {
 public:
  explicit PclRecord(int type) : type_(type) {}

  int type() const { return type_; }
  bool lx() const { return is_lx(type_); }
  std::string& bytes() { return bytes_; }
  const std::string& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }

  void put(std::string_view text) { bytes_.append(text); }
  void put(char c) { bytes_.push_back(c); }
  void put_number(int value);
  // ESC followed by the text.
  void esc(std::string_view text);
  // ESC, the text before the number, the number, the text after it.
  void esc(std::string_view head, int value, std::string_view tail);

  // "ESC*p{x}x{y}Y", or "ESC*p{x}X" when the row is the last one sent.
  void position(int x, int y);
  int last_y() const { return last_y_; }
  void set_last_y(int y) { last_y_ = y; }
  // After drawing commands, rasters and rotation the printer's row is unknown.
  void forget_y() { last_y_ = Y_UNKNOWN; }

 private:
  int type_;
  std::string bytes_;
  int last_y_ = Y_UNKNOWN;
};

// HP: "ESC(s1p{n}V" with n = dots(min(height halved if half, width)) / 4;
// LX: "ESC(s-{h}v-{w}H".
void select_size(PclRecord& out, int height, int width, bool half);
// Selects Chinese typeface n; LX takes the style word.
void select_chinese_face(PclRecord& out, int n, int style);
// Selects Latin typeface n (0-9 proportional, 10 the half-width forms of the
// Chinese face); LX takes the style word (bit 0 added for faces 1, 4, 7).
void select_latin_face(PclRecord& out, int n, int style);
// Whether a Latin face is italic of itself.
constexpr bool latin_face_italic(int n) {
  return n == 1 || n == 4 || n == 7;
}
// HP: "ESC(s1S" / "ESC(s0S"; LX: the style word with or without its slant bit.
void select_slant(PclRecord& out, bool on, int& style);
// The glyph pattern p (0 solid, 1-7 patterns, 8 grey, 9 white) for a size in
// dots; LX also sends the style word, whose pattern bits it sets.
void select_glyph_pattern(PclRecord& out, int pattern, int size_dots, int& style);
// How the glyph pattern p fills characters of a size in dots.
drawing::Fill glyph_pattern_fill(int pattern, int size_dots);
// LX: "ESC(s-{style}S".
void send_style(PclRecord& out, int style);

// The face strings of the Chinese typefaces.
std::string_view chinese_face_string(int type, int n);
std::string_view latin_face_string(int type, int n);

// The printer's unprintable offsets, mm: where its (0, 0) lies on the sheet.
struct Unprintable {
  int top;
  int left;
};
Unprintable unprintable(int type, bool portrait);

// The proportional width of an ASCII character (0x21..0x7E) in Latin face
// 0..9, in 128ths of the full advance (at most 128).
int latin_width(int type, int face, uint8_t c);

}  // namespace qivopcl
