// The text side of manuscript paper: a document line turned into grid text
// (one Chinese character or two ASCII characters a cell, codes taking no
// room), its cells counted and cut, the three lines that draw one row of
// the grid with table-line characters, and the attribute states that the
// header and footer lines switch off and on again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gridpaper {

// Flags of to_grid_text.
inline constexpr int GRID_DROP = 1;          // the line goes nowhere
inline constexpr int GRID_CENTRED = 2;       // 0x94 0x9D
inline constexpr int GRID_RIGHT = 4;         // 0x94 0x9E
inline constexpr int GRID_PAGE_BREAK = 8;    // "^^": a new page after the line
inline constexpr int GRID_HEADER_PAGE = 16;  // "^@%": a header line above each page
inline constexpr int GRID_HEADER_FOOT = 32;  // "^@$": a header text in each footer

// What one document line becomes: the grid text and its flags.
struct GridText {
  std::string text;
  int flags = 0;
};

// The grid text of one source line: tables dropped, the codes the grid can
// carry kept, escapes removed, the text cleaned (normalize_grid_text).
GridText to_grid_text(std::string_view line);

// In place: 0xA0 and 0x7F become blanks, 0x1E '-', the full-width blank and
// 0xA9 0xA1..0xA3 two blanks, a lead byte before an ASCII byte loses its
// high bit.
void normalize_grid_text(std::string& text);

// The text compacted for the grid: blanks written only before the next
// non-blank (leading ones dropped when asked, trailing ones never), an odd
// half-cell before a Chinese character made whole with one blank.
struct Cells {
  std::string text;
  int count = 0;
};
Cells cells_of(std::string_view text, bool drop_leading_blanks);

// The byte length of the first n cells of a compacted text.
int cell_bytes(std::string_view text, int n);

// Half-cells (single bytes) from the start up to the next character, the
// codes among them stepped over.
int ascii_run_length(std::string_view text);

// What the next cell holds, and the letter-spacing code (second byte of
// 0x99) its left edge gets.
enum class CellKind { empty_rest, chinese, blank, single_ascii, ascii_run };
struct NextCell {
  CellKind kind = CellKind::empty_rest;
  int run = 0;          // half-cells of an ASCII run (after the blank rule)
  uint8_t spacing = 0;  // 0x99 x at the cell's left edge
};
NextCell next_cell_kind(std::string_view text);

// The k of a merged ASCII run of n half-cells: its left edge gets the letter
// spacing 0x99 (0xBF + k), its end 0x99 (0xBF - k).
int run_spacing(int half_cells);

// Appends n half-cells of text to `out`, blanks where the text stops early
// (at a character or its end); codes among them are copied. With
// `move_blank` a blank among them goes behind the other characters. Returns
// the source bytes consumed.
int copy_half_cells(std::string& out, std::string_view text, int n, bool move_blank);

enum class RowKind { first, middle, last, only };

// The three lines that draw one row of W cells: the rule above, the text
// line, the rule below.
struct GridRow {
  std::string top;
  std::string text;
  std::string bottom;
};
GridRow build_grid_row(std::string_view row_text, int cells, bool framed, RowKind kind);

// The states the row texts of QIVOGZ.TMP leave in force, followed so that
// header and footer lines can switch them off and on again.
class AttributeTracker {
 public:
  // Follows every code of a row text (second byte 0x80 or more).
  void follow(std::string_view text);
  // 0x88 0xFD, then the code that ends each state in force.
  std::string close_attributes() const;
  // The codes that set each state in force again.
  std::string reopen_attributes() const;

 private:
  static constexpr int MAX_OPEN_MARKS = 255;
  int typeface_ = 0;  // 0x91 x: x - 0x80
  int relief_ = 0;    // 0x95 0x88..0x8E: depth 1..7
  int pattern_ = 0;   // 0x95 0x90..0x96: pattern 1..7
  bool hollow_ = false;
  bool grey_ = false;
  int rotation_ = 0;  // 0x94 0x8A..0x8C: 1..3
  int slant_ = 0;     // 0x94 0x8E/0x8F: 1..2
  int marks_ = 0;     // open marks
};

// A row of the sample file: every "——" on a character boundary as "----".
std::string gzx_row_text(std::string_view text);

}  // namespace gridpaper
