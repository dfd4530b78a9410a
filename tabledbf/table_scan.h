// How TBLDBF reads a table drawn with table-line characters: the group
// markers, walking a row cell by cell, the geometry of the first data row,
// the header text above a column and the field name made of it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "formats/dbf.h"

namespace tbldbf {

// The table file is the shared dBASE layout; TBLDBF speaks of it unqualified.
using formats::dbf_header_length;
using formats::DBF_MAX_WIDTH;
using formats::DBF_NAME_MAX;
using formats::dbf_record_length;
using formats::DBF_RECORD_LIVE;
using formats::DbfField;
using formats::DbfHeader;
using formats::DbfReadStatus;
using formats::DbfRecordWriter;
using formats::encode_dbf_header;
using formats::read_dbf_header;

// The cells of one table row that count: one field each.
inline constexpr int MAX_CELLS = formats::DBF_MAX_FIELDS;

// Header lines kept between a top rule and a full rule: four plain ones, or
// seven once a line with text and rule pieces occurs.
inline constexpr int HEADER_LINES_PLAIN = 4;
inline constexpr int HEADER_LINES_MIXED = 7;

// Bits of scan_markers.
inline constexpr int MARK_START = 1;
inline constexpr int MARK_END = 2;
inline constexpr int MARK_LAST_IS_END = 4;

// "^@TBLDBF" and "^@ENDDBF" anywhere in the line (case ignored): bit 1 a
// start marker, bit 2 an end marker, bit 4 the last one was an end marker.
int scan_markers(const char* line);
// A start marker is 1 or 3, an end marker 6 or 7.
constexpr bool is_start_marker(int markers) {
  return (markers & MARK_START) != 0 && (markers & MARK_LAST_IS_END) == 0;
}
constexpr bool is_end_marker(int markers) {
  return (markers & MARK_LAST_IS_END) != 0;
}

// A line of the document that carries a command ("^@" at its start).
bool is_control_line(const char* line);

// One cell of a row: byte offset of its first text byte, width in bytes.
struct CellSpan {
  int start = 0;
  int width = 0;
  bool operator==(const CellSpan&) const = default;
};

// Walks a row as next_cell's callers do: the right delimiter of one cell is
// where the search for the next begins.
class CellWalker {
 public:
  CellWalker(const char* line, bool strict) : line_(line), strict_(strict) {}
  bool next(CellSpan& cell);

 private:
  const char* line_;
  int offset_ = 0;
  bool strict_;
};

// The cells of the first data row, at most MAX_CELLS of them.
struct RowGeometry {
  std::array<CellSpan, MAX_CELLS> cells{};
  int cell_count = 0;
};
RowGeometry measure_row(const char* line);

// The header text of the column whose cell starts at `start` with `width`,
// gathered from the stored header lines in order.
std::string column_header_text(std::span<const std::string> header_lines, int start, int width);

// Turns a header text into a field name of at most DBF_NAME_MAX bytes that
// differs (case ignored) from the names of `earlier`.
std::string make_field_name(std::string_view text, std::span<const DbfField> earlier);

// Up to `limit` bytes of the text, never ending inside a double-byte
// character.
std::string_view whole_characters(std::string_view text, size_t limit);

}  // namespace tbldbf
