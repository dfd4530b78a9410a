// Overlaying one row of a table onto the same row of the accumulated table:
// cell by cell, numbers are added (or subtracted, or put in place) exactly
// with Decimal18; a number against a text is a mismatch, reported and
// marked at the row's end. Pure functions over byte strings.
#pragma once

#include <string>
#include <vector>

namespace toolbox {

// What a row's overlay does with the table file's numbers.
enum class OverlaySign { replace, add, subtract };

// Cells this wide or wider are never overlaid.
inline constexpr size_t OVERLAY_CELL_MAX = 77;
// A row this long gets no more mismatch marks.
inline constexpr size_t OVERLAY_MARK_ROW_MAX = 1400;
inline constexpr size_t MISMATCH_SHOWN_BYTES = 40;

struct CellMismatch {
  std::string accumulated;  // the accumulated row from the cell on, at most 40 bytes
  std::string table;        // the table file's row from the cell on, at most 40 bytes
};

// Writes the sum (or difference, or the table's number) of the two cells'
// numbers right-aligned into `accumulated_cell`, keeping its width; '*'s
// when it does not fit. '$' and ',' are ignored in both.
void add_cell_numbers(std::string& accumulated_cell, const std::string& table_cell,
                      OverlaySign sign);

// Overlays the cells of `table_row` onto `accumulated_row` in place; the
// mismatches found, in order.
std::vector<CellMismatch> overlay_row(std::string& accumulated_row, const std::string& table_row,
                                      OverlaySign sign);

}  // namespace toolbox
