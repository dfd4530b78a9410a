// The table-line characters: the 68 GB2312 row-9 box-drawing characters
// that QIVO tables are drawn with, their arm shapes, the three written forms
// of a table (row 9, row 6, English code page 437 pairs), the conversions
// between them, transposition, and the scanners that find table characters,
// cells and the kind of a table line. Pure functions over byte strings.
//
// Every scanner walks a line unit by unit (a byte of 0x80 or more and the
// byte after it are one unit) and stops at a lead byte followed by the NUL.
// Positions are 1-based byte positions of a unit's first byte.
#pragma once

#include <cstdint>

#include "common/detail/tableline_shapes.h"

namespace qivo {

inline constexpr uint8_t TABLE_LINE_LEAD = 0xA9;  // row 9 of GB2312
inline constexpr uint8_t ROW6_LEAD = 0xA6;        // the row-6 form's lead byte
inline constexpr int TABLE_LINE_CHAR_COUNT = 68;

// Second bytes of the table-line characters: 0xA4-0xA7 and 0xB0-0xEF (the
// dashed lines 0xA8-0xAF are not table-line characters).
constexpr bool is_table_line_second(uint8_t second) {
  return (second >= 0xA4 && second <= 0xA7) || (second >= 0xB0 && second <= 0xEF);
}

// ---------------------------------------------------------------------------
// Shapes

// Arm indexes of table_line_arm; 0 asks whether the byte is a table-line
// second byte at all.
inline constexpr int ARM_ANY = 0;
inline constexpr int ARM_RIGHT = 1;
inline constexpr int ARM_UP = 2;
inline constexpr int ARM_LEFT = 3;
inline constexpr int ARM_DOWN = 4;

inline constexpr int ARM_NONE = 0;
inline constexpr int ARM_THIN = 1;
inline constexpr int ARM_THICK = 2;

// One byte per second byte: two bits per arm (right, up, left, down from
// bit 0), 0 none, 1 thin, 2 thick; zero for every other byte.
inline constexpr const uint8_t (&table_line_arms)[256] = detail::ROW9_ARMS;

// k = 0: 1 for a table-line second byte, else 0; k = 1..4: the weight
// (0-2) of that arm, 0 for any other byte. The lead byte is the caller's.
constexpr int table_line_arm(uint8_t second, int k) {
  if (k == ARM_ANY) return is_table_line_second(second) ? 1 : 0;
  if (k < ARM_RIGHT || k > ARM_DOWN) return 0;
  return (table_line_arms[second] >> (2 * (k - 1))) & 3;
}

namespace detail {
struct SecondByteList {
  char bytes[TABLE_LINE_CHAR_COUNT + 1];
};
constexpr SecondByteList right_arm_list(int weight) {
  SecondByteList list{};
  int n = 0;
  for (int s = 0; s < 256; ++s) {
    const auto second = static_cast<uint8_t>(s);
    if (is_table_line_second(second) && table_line_arm(second, ARM_RIGHT) == weight) {
      list.bytes[n++] = static_cast<char>(second);
    }
  }
  return list;
}
inline constexpr SecondByteList RIGHT_ARM_THIN = right_arm_list(ARM_THIN);
inline constexpr SecondByteList RIGHT_ARM_THICK = right_arm_list(ARM_THICK);
}  // namespace detail

// NUL-terminated lists of the second bytes whose right arm is thin / thick
// (25 bytes each), derived from the arm table.
inline constexpr const char* RIGHT_ARM_THIN = detail::RIGHT_ARM_THIN.bytes;
inline constexpr const char* RIGHT_ARM_THICK = detail::RIGHT_ARM_THICK.bytes;

// Writes the 2n bytes that widen a column after a character whose second
// byte is `before`: n x 0xA9 0xA4 after a thin right arm, n x 0xA9 0xA5
// after a thick one, else 2n blanks. `out` is not NUL-terminated.
void widened_column_fill(char* out, uint8_t before, int n);

// ---------------------------------------------------------------------------
// Forms and weights

inline constexpr char FORM_ROW9 = '1';
inline constexpr char FORM_ROW6 = '2';
inline constexpr char FORM_ENGLISH = '3';
inline constexpr char WEIGHT_KEEP = '1';
inline constexpr char WEIGHT_THIN = '2';
inline constexpr char WEIGHT_THICK = '3';

// The English (code page 437) pair of each second byte 0xA4..0xEF: the
// first byte follows the left arm (blank, 0xC4 thin, 0xCD thick), the second
// is the nearest code page 437 shape. Entries 0xA8..0xAF are never used.
inline constexpr int ENGLISH_PAIRS_FIRST = 0xA4;
inline constexpr int ENGLISH_PAIRS_COUNT = 76;
// clang-format off
inline constexpr uint8_t ENGLISH_LINE_PAIRS[ENGLISH_PAIRS_COUNT][2] = {
    // A4-A7 ─ ━ │ ┃, and A8-AF repeating them
    {0xC4, 0xC4}, {0xCD, 0xCD}, {0x20, 0xB3}, {0x20, 0xBA},
    {0xC4, 0xC4}, {0xCD, 0xCD}, {0x20, 0xB3}, {0x20, 0xBA},
    {0xC4, 0xC4}, {0xCD, 0xCD}, {0x20, 0xB3}, {0x20, 0xBA},
    // B0-B3 ┌ ┍ ┎ ┏
    {0x20, 0xDA}, {0x20, 0xD5}, {0x20, 0xD6}, {0x20, 0xC9},
    // B4-B7 ┐ ┑ ┒ ┓
    {0xC4, 0xBF}, {0xCD, 0xB8}, {0xC4, 0xB7}, {0xCD, 0xBB},
    // B8-BB └ ┕ ┖ ┗
    {0x20, 0xC0}, {0x20, 0xD4}, {0x20, 0xD3}, {0x20, 0xC8},
    // BC-BF ┘ ┙ ┚ ┛
    {0xC4, 0xD9}, {0xCD, 0xBE}, {0xC4, 0xBD}, {0xCD, 0xBC},
    // C0-C7 ├ ┝ ┞ ┟ ┠ ┡ ┢ ┣
    {0x20, 0xC3}, {0x20, 0xC6}, {0x20, 0xC3}, {0x20, 0xC7},
    {0x20, 0xC7}, {0x20, 0xCC}, {0x20, 0xCC}, {0x20, 0xCC},
    // C8-CF ┤ ┥ ┦ ┧ ┨ ┩ ┪ ┫
    {0xC4, 0xB4}, {0xCD, 0xB5}, {0xC4, 0xB4}, {0xC4, 0xB4},
    {0xC4, 0xB6}, {0xCD, 0xB9}, {0xCD, 0xB9}, {0xCD, 0xB9},
    // D0-D7 ┬ ┭ ┮ ┯ ┰ ┱ ┲ ┳
    {0xC4, 0xC2}, {0xCD, 0xC2}, {0xC4, 0xC2}, {0xCD, 0xD1},
    {0xC4, 0xD2}, {0xCD, 0xCB}, {0xC4, 0xCB}, {0xCD, 0xCB},
    // D8-DF ┴ ┵ ┶ ┷ ┸ ┹ ┺ ┻
    {0xC4, 0xC1}, {0xCD, 0xC1}, {0xC4, 0xC1}, {0xCD, 0xCF},
    {0xC4, 0xD0}, {0xCD, 0xCA}, {0xC4, 0xCA}, {0xCD, 0xCA},
    // E0-EF ┼ ┽ ┾ ┿ ╀ ╁ ╂ ╃ ╄ ╅ ╆ ╇ ╈ ╉ ╊ ╋
    {0xC4, 0xC5}, {0xCD, 0xC5}, {0xC4, 0xC5}, {0xCD, 0xD8},
    {0xC4, 0xC5}, {0xC4, 0xC5}, {0xC4, 0xD7}, {0xCD, 0xCE},
    {0xC4, 0xCE}, {0xCD, 0xCE}, {0xC4, 0xCE}, {0xCD, 0xCE},
    {0xCD, 0xCE}, {0xCD, 0xCE}, {0xC4, 0xCE}, {0xCD, 0xCE},
};
// clang-format on

// The shape group of a second byte: 2 members below 0xA8, 4 below 0xC0,
// 8 below 0xE0, 16 from 0xE0 on; the first member is all thin, the last
// all thick.
constexpr int table_line_group_size(uint8_t second) {
  return second < 0xA8 ? 2 : second < 0xC0 ? 4 : second < 0xE0 ? 8 : 16;
}

// The second byte of the same shape in the given weight (WEIGHT_KEEP or any
// other value leaves it).
constexpr uint8_t table_line_weighted(uint8_t second, char weight) {
  const int g = table_line_group_size(second);
  const int first = g * (second / g);
  if (weight == WEIGHT_THIN) return static_cast<uint8_t>(first);
  if (weight == WEIGHT_THICK) return static_cast<uint8_t>(first + g - 1);
  return second;
}

// Rewrites in place every row-9 or row-6 table-line character of the line in
// the given form and weight; every other unit (dashed lines included) stays,
// and the line keeps its length. An unknown form keeps each lead byte.
void convert_table_line_chars(char* line, char form, char weight);

// ---------------------------------------------------------------------------
// Transposition

// Second byte 0xB0 + i transposes to TABLE_TRANSPOSE[i] + 0x82.
inline constexpr const uint8_t (&TABLE_TRANSPOSE)[64] = detail::TRANSPOSE_MINUS82;

// The character mirrored in the main diagonal (up <-> left, down <-> right);
// a byte that is no table-line second byte is returned unchanged.
constexpr uint8_t table_line_transpose(uint8_t second) {
  if (second >= 0xA4 && second <= 0xA7) return static_cast<uint8_t>(second ^ 0x02);
  if (second >= 0xB0 && second <= 0xEF) {
    return static_cast<uint8_t>(TABLE_TRANSPOSE[second - 0xB0] + 0x82);
  }
  return second;
}

// ---------------------------------------------------------------------------
// Scanners

// Position of the first (last) unit 0xA9 x with lo <= x <= hi, 0 if none.
int find_table_char(const char* line, int lo, int hi);
int find_last_table_char(const char* line, int lo, int hi);

inline constexpr bool CELL_STRICT = true;
inline constexpr bool CELL_LOOSE = false;

// 0 when the line holds no further cell; else the position of the cell's
// first byte (after its left delimiter), its width in bytes in `width`.
// Strict: cells open at │ ┃ or the ┤ group and close at │ ┃ or the ├ group;
// loose: any tee or cross delimits too.
int next_cell(const char* line, int& width, bool strict);

enum TableLineKind : int {
  LINE_NONE = 0,               // no table-line character
  LINE_OTHER = 1,              // table-line characters, no recognised shape
  LINE_TOP = 2,                // ┌ … ┐
  LINE_PARTIAL_RULE = 3,       // rule across part of the columns
  LINE_RULE = 4,               // ├ … ┤ of table-line characters only
  LINE_BOTTOM = 5,             // └ … ┘
  LINE_EMPTY_ROW = 6,          // │ … │ with blank cells
  LINE_CELL_ROW = 7,           // │ … │ holding text
  LINE_PARTIAL_RULE_TEXT = 8,  // a partial rule that also holds text
};

// The kind of a line, with its number of columns in `columns` (1 for kinds
// 0 and 1).
TableLineKind classify_table_line(const char* line, int& columns);

// A table line of this suite: a line of kind 2 to 8.
constexpr bool is_table_line_kind(int kind) {
  return kind >= LINE_TOP && kind <= 8;
}

}  // namespace qivo
