// A table drawn with the row-9 table-line characters read as a grid of
// cells: the columns are where the lines' vertical strokes stand, a data
// line is a row (as TBLDBF takes it), the lines above the first full rule
// are one header row, and a cell spans columns where a stroke is missing and
// rows where a partial rule leaves a gap under it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace exports {

struct GridCell {
  int row = 0;
  int column = 0;
  int row_span = 1;
  int column_span = 1;
  std::vector<std::string> lines;  // GB2312 text of the cell, one piece per text line
};

struct TableGrid {
  int rows = 0;
  int columns = 0;
  int header_rows = 0;          // rows above the first full rule (0 or 1)
  std::vector<GridCell> cells;  // by row, then column
};

// The lines (codes already stripped) from a top rule through a bottom
// rule; nothing when they do not form a grid of rectangular cells.
std::optional<TableGrid> read_table_grid(const std::vector<std::string>& lines);

}  // namespace exports
