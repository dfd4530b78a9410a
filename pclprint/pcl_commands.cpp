#include "pclprint/pcl_commands.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "pclprint/detail/width_tables.h"

namespace qivopcl {
namespace {

constexpr int CHINESE_FACES = 25;  // 24 and above share the last string

constexpr std::array<std::string_view, CHINESE_FACES> HP_CHINESE_FACES = {
    "1b37058T", "0b37357T", "0b37357T", "0b37110T", "3b37058T", "3b37357T", "0b37357T",
    "0b37357T", "1b37058T", "0b37357T", "0b37110T", "0b37357T", "5b37058T", "1b37058T",
    "0b37357T", "0b37357T", "0b37110T", "1b37058T", "0b37110T", "0b37357T", "3b37110T",
    "0b37357T", "0b37357T", "0b37110T", "1b37058T",
};
constexpr std::array<std::string_view, CHINESE_FACES> LX_CHINESE_FACES = {
    "0b-1T", "0b-4T", "0b-2T", "0b-3T", "3b-1T", "0b-5T", "0b-2T", "0b-6T", "0b-4T",
    "0b-2T", "3b-3T", "0b-2T", "0b-3T", "0b-1T", "0b-4T", "0b-2T", "0b-3T", "0b-4T",
    "0b-2T", "0b-5T", "3b-3T", "0b-6T", "0b-2T", "0b-3T", "0b-2T",
};

constexpr int LATIN_FACES = 10;
constexpr std::array<std::string_view, LATIN_FACES> HP_LATIN_FACES = {
    "0s0b16901T", "1s0b16901T", "0s3b16901T", "0s5b16602T", "1s0b4101T",
    "0s0b4101T",  "0s0b16602T", "1s0b16602T", "0s0b4297T",  "0s0b4101T",
};
// These end in a lower-case t, unlike the HP strings, because select_latin_face still appends the
// style and a closing S.
constexpr std::array<std::string_view, LATIN_FACES> LX_LATIN_FACES = {
    "0b4101t", "0b4101t", "3b4101t", "5b4148t", "3b4101t",
    "3b4148t", "0b4148t", "0b4148t", "0b4101t", "0b4101t",
};

constexpr int HALF_WIDTH_FACE = 10;

// Shading levels of patterns 2-7 below 180 dots, cross-hatch kinds above.
constexpr std::array<int, 6> SMALL_PATTERN_SHADES = {10, 15, 45, 30, 30, 70};
// Indexed by pattern - 2, like the shades above.
constexpr std::array<int, 6> LARGE_PATTERN_HATCHES = {2, 1, 5, 4, 3, 6};
constexpr int LARGE_PATTERN_DOTS = 180;

}  // namespace

void PclRecord::put_number(int value) {
  // Twelve bytes hold the longest 32-bit value, -2147483648, which takes eleven.
  char digits[12];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  bytes_.append(digits, result.ptr);
}

void PclRecord::esc(std::string_view text) {
  bytes_.push_back(ESC);
  bytes_.append(text);
}

void PclRecord::esc(std::string_view head, int value, std::string_view tail) {
  esc(head);
  put_number(value);
  put(tail);
}

// Leaves out the vertical part when y is unchanged: moving to 100,200 sends "*p100x200Y", and then
// to 150,200 just "*p150X". This relies on last_y_ matching the printer's real row.
void PclRecord::position(int x, int y) {
  esc("*p", x, "");
  if (y == last_y_) {
    put('X');
    return;
  }
  put('x');
  put_number(y);
  put('Y');
  last_y_ = y;
}

void select_size(PclRecord& out, int height, int width, bool half) {
  const int h = half ? height / 2 : height;
  if (!out.lx()) {
    // One size serves both directions here, so the smaller of height and width is used; 48 dots
    // give the value 12.
    out.esc("(s1p", units_to_dots(out.type(), std::min(h, width)) / 4, "V");
    return;
  }
  // Height and width are sent separately as negative numbers: 48 by 24 dots become "(s-48v-24H".
  out.esc("(s-", units_to_dots(out.type(), h), "v-");
  out.put_number(units_to_dots(out.type(), width));
  out.put('H');
}

std::string_view chinese_face_string(int type, int n) {
  const size_t i = static_cast<size_t>(std::clamp(n, 0, CHINESE_FACES - 1));
  return is_lx(type) ? LX_CHINESE_FACES[i] : HP_CHINESE_FACES[i];
}

std::string_view latin_face_string(int type, int n) {
  const size_t i = static_cast<size_t>(std::clamp(n, 0, LATIN_FACES - 1));
  return is_lx(type) ? LX_LATIN_FACES[i] : HP_LATIN_FACES[i];
}

void select_chinese_face(PclRecord& out, int n, int style) {
  if (!out.lx()) {
    out.esc("(18C");
    // The lower-case s keeps the sequence open, and the face string completes it with its T. The
    // style argument has no effect in this branch.
    out.esc("(s0s");
  } else {
    out.esc("%1C");
    out.esc("(s-", style, "s");
  }
  out.put(chinese_face_string(out.type(), n));
}

void select_latin_face(PclRecord& out, int n, int style) {
  // Must be tested before the lookup, since latin_face_string would clamp these numbers to its
  // last entry.
  if (n >= HALF_WIDTH_FACE) {
    if (!out.lx()) {
      out.esc("(18C");
      out.esc("(s0s1b37058T");
    } else {
      out.esc("%1C");
      out.esc("(s0b-1T");
    }
    return;
  }
  if (!out.lx()) {
    out.esc("(Z");
    out.esc("(s");
    out.put(latin_face_string(out.type(), n));
    return;
  }
  out.esc("(s");
  out.put(latin_face_string(out.type(), n));
  // Faces that latin_face_italic reports as italic get the slant bit only in what is sent; the
  // caller's style stays as it was.
  out.put_number(latin_face_italic(n) ? style | STYLE_SLANT : style);
  out.put('S');
}

void send_style(PclRecord& out, int style) {
  out.esc("(s-", style, "S");
}

// Changes the caller's style only for LX; otherwise the slant is its own command and style is left
// alone.
void select_slant(PclRecord& out, bool on, int& style) {
  if (!out.lx()) {
    out.esc(on ? "(s1S" : "(s0S");
    return;
  }
  style = on ? style | STYLE_SLANT : style & ~STYLE_SLANT;
  send_style(out, style);
}

namespace {
// The shading level (or, large, the cross-hatch) of a glyph pattern.
int pattern_level(int pattern, int size_dots, bool& hatch) {
  hatch = false;
  if (pattern == 1) return 30;
  if (pattern >= 2 && pattern <= 7) {
    hatch = size_dots >= LARGE_PATTERN_DOTS;
    const size_t i = static_cast<size_t>(pattern - 2);
    return hatch ? LARGE_PATTERN_HATCHES[i] : SMALL_PATTERN_SHADES[i];
  }
  if (pattern == PATTERN_GREY) return 90;
  return 0;
}
}  // namespace

drawing::Fill glyph_pattern_fill(int pattern, int size_dots) {
  if (pattern == PATTERN_WHITE) return drawing::Fill::white();
  bool hatch = false;
  const int level = pattern_level(pattern, size_dots, hatch);
  if (level == 0) return drawing::Fill::black();
  return hatch ? drawing::Fill::hatch(level) : drawing::Fill::shade(level);
}

void select_glyph_pattern(PclRecord& out, int pattern, int size_dots, int& style) {
  bool hatch = false;
  const int level = pattern_level(pattern, size_dots, hatch);
  if (!out.lx()) {
    if (pattern == PATTERN_WHITE) {
      out.esc("*v1T");
    } else if (level == 0) {
      out.esc("*v0T");
    } else {
      out.esc("*c", level, "G");
      out.esc(hatch ? "*v3T" : "*v2T");
    }
    return;
  }
  if (level != 0) out.esc("*c", level, "G");
  style &= ~(STYLE_PATTERN | STYLE_WHITE);
  if (level != 0) style |= STYLE_PATTERN;
  if (pattern == PATTERN_WHITE) style |= STYLE_WHITE;
  send_style(out, style & ~STYLE_BOX);
}

Unprintable unprintable(int type, bool portrait) {
  switch (type) {
    case PRINTER_HP:
      return {13, 6};
    case PRINTER_LX3A:
    case PRINTER_LX6A:
      return portrait ? Unprintable{4, 4} : Unprintable{5, 20};
    default:
      return portrait ? Unprintable{5, 6} : Unprintable{5, 11};
  }
}

int latin_width(int type, int face, uint8_t c) {
  // The bounds keep both table indexes valid; a blank, a control code or an unknown face gets 128,
  // which is also the cap for table values.
  if (c < 0x21 || c > 0x7E || face < 0 || face >= LATIN_FACES) return 128;
  const auto& table = is_lx(type) ? detail::LX_WIDTHS : detail::HP_WIDTHS;
  return std::min<int>(table[c - 0x21][face], 128);
}

}  // namespace qivopcl
