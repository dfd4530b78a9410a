/*
 * Walks an accumulated row and a table row side by side, pairing cells by position, and writes
 * results back into the accumulated row. Overlaid cells keep their width, so byte offsets further
 * along stay valid while the row changes in place. Only a mismatch lengthens the row, because its
 * mark is appended at the end.
 */
#include "toolbox/table_overlay.h"

#include "common/tableline.h"
#include "toolbox/decimal.h"
#include "toolbox/table_transpose.h"

namespace toolbox {
namespace {

constexpr const char* MISMATCH_MARK = "ERROR IN C";

std::string without_money_signs(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != '$' && c != ',') out.push_back(c);
  }
  return out;
}

struct CellSpan {
  size_t offset = 0;
  size_t width = 0;
};

// The next cell from byte `from` on, strict delimiters.
bool next_cell_from(const std::string& row, size_t& from, CellSpan& cell) {
  if (from > row.size()) return false;
  int width = 0;
  const int start = qivo::next_cell(row.c_str() + from, width, qivo::CELL_STRICT);
  if (start == 0) return false;
  cell.offset = from + static_cast<size_t>(start) - 1;
  cell.width = static_cast<size_t>(width);
  from = cell.offset + cell.width;
  return true;
}

// The first mismatch of a row gives "ERROR IN C3"; a later one in cell 5 adds ",C5". A mark left
// by an earlier overlay counts as the first. The length is tested before appending, so a row can
// end slightly over the limit.
void mark_mismatch(std::string& row, int cell_number) {
  if (row.size() >= OVERLAY_MARK_ROW_MAX) return;
  row += row.find(MISMATCH_MARK) == std::string::npos ? MISMATCH_MARK : ",C";
  row += std::to_string(cell_number);
}

}  // namespace

void add_cell_numbers(std::string& accumulated_cell, const std::string& table_cell,
                      OverlaySign sign) {
  const Decimal18 a = parse_decimal(without_money_signs(accumulated_cell));
  const Decimal18 t = parse_decimal(without_money_signs(table_cell));
  Decimal18 result = t;
  if (sign == OverlaySign::add) result = add_decimal(a, t);
  if (sign == OverlaySign::subtract) result = add_decimal(a, negate_decimal(t));
  const std::string text = format_decimal(result);
  // Both branches below give exactly `width` bytes: a 4-byte result in a 7-byte cell gets 3 blanks
  // in front.
  const size_t width = accumulated_cell.size();
  if (text.size() > width) {
    accumulated_cell.assign(width, '*');
  } else {
    accumulated_cell = std::string(width - text.size(), ' ') + text;
  }
}

std::vector<CellMismatch> overlay_row(std::string& accumulated_row, const std::string& table_row,
                                      OverlaySign sign) {
  std::vector<CellMismatch> mismatches;
  size_t from_a = 0, from_t = 0;
  CellSpan a, t;
  for (int number = 1;
       next_cell_from(accumulated_row, from_a, a) && next_cell_from(table_row, from_t, t);
       ++number) {
    // Skipped cells still count, so a mark's number is the cell's position in the row.
    if (a.width == 0 || t.width == 0 || a.width >= OVERLAY_CELL_MAX ||
        t.width >= OVERLAY_CELL_MAX) {
      continue;
    }
    std::string a_text = accumulated_row.substr(a.offset, a.width);
    const std::string t_text = table_row.substr(t.offset, t.width);
    const int a_kind = cell_number_kind(a_text);
    const int t_kind = cell_number_kind(t_text);
    // A number may land on a number or on a cell of kind 0. A kind-0 cell in the table row leaves
    // the accumulated cell alone and is no mismatch.
    if (t_kind == 1 && a_kind >= 0) {
      add_cell_numbers(a_text, t_text, sign);
      accumulated_row.replace(a.offset, a.width, a_text);
    } else if ((a_kind == 1 && t_kind < 0) || (a_kind < 0 && t_kind == 1)) {
      mismatches.push_back({accumulated_row.substr(a.offset, MISMATCH_SHOWN_BYTES),
                            table_row.substr(t.offset, MISMATCH_SHOWN_BYTES)});
      mark_mismatch(accumulated_row, number);
    }
  }
  return mismatches;
}

}  // namespace toolbox
