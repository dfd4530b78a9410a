// Transposing one table drawn with table-line characters: rows become
// columns, every table-line character is mirrored in the main diagonal, the
// cell texts move into the new cells (numbers widen their new column, long
// texts wrap over inserted rows). Pure functions over byte strings, so the
// tests and the fuzzer drive them without a machine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace toolbox {

// A cell text gathered across rows is cut at this many bytes.
inline constexpr size_t GATHERED_TEXT_MAX = 1500;

// The transposed table: rows of one width, and for each row how many
// two-byte source columns it stands for (0 for rows inserted for wrapping).
struct TransposedTable {
  size_t width = 0;
  std::vector<std::string> rows;
  std::vector<int> merge_counts;
};

// Which transposed row a byte offset of a source row lands in.
int column_to_row(const std::vector<int>& merge_counts, size_t offset);

// Inserts 2n bytes after byte `offset` of every row: ─ after a character
// with a thin right arm, ━ after a thick one, else blanks.
void widen_columns(TransposedTable& table, size_t offset, int n);

// 1 for a number (digits and ".,+-", an E or D exponent with its sign), 0
// for an empty or blank text, -1 for anything else.
int cell_number_kind(const std::string& text);

// Transposes the rows (each the same number of bytes, the table's ┌ … ┐
// columns, plain text). `room` is the memory the transposed table may take;
// false when it does not fit or the table cannot be transposed (a cell at an
// odd byte offset), `out` then undefined.
bool transpose_table(const std::vector<std::string>& rows, size_t room, TransposedTable& out);

}  // namespace toolbox
