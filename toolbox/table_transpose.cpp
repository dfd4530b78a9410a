/*
 * Mirrors a table along its diagonal: source row i becomes the two-byte column at byte 2i, and
 * each two-byte source column becomes an output row. Lines are placed first, runs of equal spacer
 * rows are merged, columns are widened for numbers, and only then are texts written into the
 * blanks between the lines. The merge counts tie source columns to output rows, so a step that
 * removes or adds a row has to adjust them too. The output's size is held against `room` before it
 * grows.
 */
#include "toolbox/table_transpose.h"

#include <algorithm>

#include "common/tableline.h"
#include "common/textline.h"
#include "pc/machine/charset.h"

namespace toolbox {
namespace {

constexpr uint8_t BLANK = ' ';

uint8_t byte_at(const std::string& text, size_t at) {
  return at < text.size() ? static_cast<uint8_t>(text[at]) : 0;
}

bool is_ascii_word_byte(uint8_t b) {
  return b > ' ' && b < 0x80;
}

// For each byte: whether a unit (a byte below 0x80, or a byte of 0x80 or more
// and the byte after it) starts there.
std::vector<bool> unit_starts(const std::string& row) {
  std::vector<bool> starts(row.size() + 1, false);
  for (size_t i = 0; i < row.size();) {
    starts[i] = true;
    i += pc::gb_unit_length(static_cast<uint8_t>(row[i]));
  }
  return starts;
}

// A row-9 table-line character starts at this byte.
bool table_char_at(const std::string& row, const std::vector<bool>& starts, size_t at) {
  return at + 1 < row.size() && starts[at] && byte_at(row, at) == qivo::TABLE_LINE_LEAD &&
         qivo::is_table_line_second(byte_at(row, at + 1));
}

bool is_rule_second(uint8_t second) {
  return second == 0xA4 || second == 0xA5 || (second >= 0xB0 && second <= 0xEE);
}

// Pairs with is_rule_second: a horizontal rule turns into a vertical one and junctions stay
// junctions, so the rules counted above a source cell give the number of verticals to pass in the
// output row.
bool is_vertical_or_junction(uint8_t second) {
  return second == 0xA6 || second == 0xA7 || (second >= 0xB0 && second <= 0xEE);
}

// A row of blanks and vertical bars only (the second byte of every unit).
bool is_spacer_row(const std::string& row) {
  // Works only while each unit takes two bytes, as after place_lines; the merge therefore runs
  // before texts are written.
  for (size_t k = 1; k < row.size(); k += 2) {
    const uint8_t second = byte_at(row, k);
    if (second != BLANK && second != 0xA6 && second != 0xA7) return false;
  }
  return true;
}

struct Cell {
  size_t offset;
  size_t width;
};

// The cells of a source row, strict delimiters; false when one starts at an
// odd byte offset (no two-byte column of the transposed table holds it).
bool cells_of(const std::string& row, std::vector<Cell>& cells) {
  cells.clear();
  size_t p = 0;
  while (p <= row.size()) {
    int width = 0;
    const int start = qivo::next_cell(row.c_str() + p, width, qivo::CELL_STRICT);
    if (start == 0) break;
    const size_t offset = p + static_cast<size_t>(start) - 1;
    if (offset % 2 != 0) return false;
    cells.push_back({offset, static_cast<size_t>(width)});
    p = offset + static_cast<size_t>(width);
  }
  return true;
}

size_t trimmed_length(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  return text.find_last_not_of(' ') - first + 1;
}

// Blanks dropped, except one between two ASCII words.
std::string squeeze_blanks(const std::string& text) {
  std::string out;
  bool pending_blank = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == BLANK) {
      pending_blank = true;
      continue;
    }
    // "New  York" becomes "New York", while blanks next to a two-byte character vanish, as do
    // those at either end.
    if (pending_blank && !out.empty() && is_ascii_word_byte(static_cast<uint8_t>(out.back())) &&
        is_ascii_word_byte(b)) {
      out.push_back(' ');
    }
    pending_blank = false;
    out.push_back(text[i]);
    if (b >= 0x80 && i + 1 < text.size()) out.push_back(text[++i]);
  }
  return out;
}

class Transposer {
 public:
  Transposer(const std::vector<std::string>& rows, size_t room, TransposedTable& out)
      : source_(rows), room_(room), t_(out) {}

  // Fails on no rows, rows of unequal width, a cell at an odd byte, or too little room. Five
  // source rows of 20 bytes start as 10 output rows of 10 bytes; an odd width rounds up to one
  // more row.
  bool run() {
    const size_t n = source_.size();
    if (n == 0) return false;
    width_ = source_[0].size();
    for (const std::string& row : source_) {
      if (row.size() != width_) return false;
      starts_.push_back(unit_starts(row));
    }
    t_.width = 2 * n;
    const size_t rows = (width_ + 1) / 2;
    if (rows * t_.width > room_) return false;
    place_lines(rows);
    merge_spacer_rows();
    if (!widen_for_numbers()) return false;
    return place_texts();
  }

 private:
  void place_lines(size_t rows) {
    t_.rows.assign(rows, std::string(t_.width, ' '));
    t_.merge_counts.assign(rows, 1);
    for (size_t k = 0; k < rows; ++k) {
      for (size_t i = 0; i < source_.size(); ++i) {
        if (!table_char_at(source_[i], starts_[i], 2 * k)) continue;
        t_.rows[k][2 * i] = static_cast<char>(qivo::TABLE_LINE_LEAD);
        t_.rows[k][2 * i + 1] =
            static_cast<char>(qivo::table_line_transpose(byte_at(source_[i], 2 * k + 1)));
      }
    }
  }

  // A blank cell area 10 bytes wide first yields five output rows that are all alike. They shrink
  // to one row with the count 5, so the counts still add up to the number of two-byte source
  // columns.
  void merge_spacer_rows() {
    for (size_t k = 0; k < t_.rows.size(); ++k) {
      if (!is_spacer_row(t_.rows[k])) continue;
      while (k + 1 < t_.rows.size() && t_.rows[k + 1] == t_.rows[k]) {
        t_.rows.erase(t_.rows.begin() + static_cast<long>(k) + 1);
        t_.merge_counts.erase(t_.merge_counts.begin() + static_cast<long>(k) + 1);
        ++t_.merge_counts[k];
      }
    }
  }

  bool fits(size_t rows, size_t width) const { return rows * width <= room_; }

  // Source row i becomes the two-byte column 2i; a number in one of its
  // cells widens that column (and every row) to the number's width. Going
  // from the last row to the first keeps the columns not yet seen in place.
  bool widen_for_numbers() {
    column_widths_.assign(source_.size(), 2);
    std::vector<Cell> cells;
    for (size_t i = source_.size(); i-- > 0;) {
      if (!cells_of(source_[i], cells)) return false;
      for (const Cell& cell : cells) {
        const std::string text = source_[i].substr(cell.offset, cell.width);
        if (cell_number_kind(text) != 1) continue;
        // Rounded up to whole two-byte units: a number of 7 bytes needs 8.
        const size_t needed = (trimmed_length(text) + 1) / 2 * 2;
        if (needed <= column_widths_[i]) continue;
        const size_t more = needed - column_widths_[i];
        if (!fits(t_.rows.size(), t_.width + more)) return false;
        // Columns before i are still 2 bytes wide, so column i begins at 2i. For row 3 and 8
        // needed bytes, 6 more go in at byte 2 * 3 + 2 = 8, right behind the column.
        widen_columns(t_, 2 * i + column_widths_[i], static_cast<int>(more / 2));
        column_widths_[i] = needed;
      }
    }
    return true;
  }

  // Joins the text of a cell that runs over several source rows, from row i down to the next table
  // character at the cell's left edge. In each row it stops at the table character that closes the
  // cell. The final cut never splits a two-byte character.
  std::string gather_text(size_t i, const Cell& cell) const {
    std::string text;
    for (size_t j = i; j < source_.size() && text.size() < GATHERED_TEXT_MAX; ++j) {
      if (j > i && table_char_at(source_[j], starts_[j], cell.offset)) break;
      for (size_t p = cell.offset; p < width_ && !table_char_at(source_[j], starts_[j], p);) {
        const size_t unit = pc::gb_unit_length(byte_at(source_[j], p));
        text.append(source_[j], p, unit);
        p += unit;
      }
    }
    text = squeeze_blanks(text);
    if (text.size() > GATHERED_TEXT_MAX) {
      size_t cut = GATHERED_TEXT_MAX;
      const std::vector<bool> starts = unit_starts(text);
      if (!starts[cut]) --cut;
      text.resize(cut);
    }
    return text;
  }

  // Rule characters above row i in the byte column.
  int rules_above(size_t i, size_t offset) const {
    int m = 0;
    for (size_t j = 0; j < i; ++j) {
      if (table_char_at(source_[j], starts_[j], offset) &&
          is_rule_second(byte_at(source_[j], offset + 1))) {
        ++m;
      }
    }
    return m;
  }

  // The byte after the m-th vertical or junction of a transposed row.
  static size_t after_vertical(const std::string& row, int m) {
    // Walks unit by unit, so the second byte of a text already placed is not taken for a lead
    // byte.
    int seen = 0;
    for (size_t p = 0; p + 1 < row.size();) {
      const uint8_t lead = byte_at(row, p);
      if (lead == qivo::TABLE_LINE_LEAD && is_vertical_or_junction(byte_at(row, p + 1))) {
        if (++seen == m) return p + 2;
      }
      p += pc::gb_unit_length(lead);
    }
    return std::string::npos;
  }

  static size_t blanks_at(const std::string& row, size_t at) {
    size_t f = 0;
    while (at + f < row.size() && row[at + f] == ' ') ++f;
    return f;
  }

  // A copy of a row with everything but its row-9 characters blanked.
  static std::string lines_only(const std::string& row) {
    std::string copy(row.size(), ' ');
    for (size_t p = 0; p < row.size();) {
      const uint8_t lead = byte_at(row, p);
      if (lead == qivo::TABLE_LINE_LEAD && p + 1 < row.size()) {
        copy[p] = row[p];
        copy[p + 1] = row[p + 1];
      }
      p += pc::gb_unit_length(lead);
    }
    return copy;
  }

  bool place_texts() {
    std::vector<Cell> cells;
    for (size_t i = 0; i < source_.size(); ++i) {
      // The result can be ignored: widen_for_numbers has already gone through the same rows and
      // failed on an odd offset.
      cells_of(source_[i], cells);
      for (const Cell& cell : cells) {
        // Without a table character straight above, this is a continuation row whose text belongs
        // to the cell that began further up.
        if (i > 0 && !table_char_at(source_[i - 1], starts_[i - 1], cell.offset)) continue;
        if (!place_text(i, cell)) return false;
      }
    }
    return true;
  }

  // Returns false only when an added row would exceed the room. A text with no place, such as one
  // with no rule above it, is left out and the run goes on.
  bool place_text(size_t i, const Cell& cell) {
    const std::string text = gather_text(i, cell);
    if (text.empty()) return true;
    const int m = rules_above(i, cell.offset);
    size_t row = static_cast<size_t>(column_to_row(t_.merge_counts, cell.offset));
    if (m == 0 || row >= t_.rows.size()) return true;
    const size_t target = after_vertical(t_.rows[row], m);
    if (target == std::string::npos || target + 4 > t_.width) return true;
    const size_t free = blanks_at(t_.rows[row], target);
    if (free == 0) return true;
    if (cell_number_kind(text) == 1 && text.size() <= free) {
      // Right-aligned: "125" in 8 free bytes starts 5 bytes behind the target.
      t_.rows[row].replace(target + free - text.size(), text.size(), text);
      return true;
    }
    const std::vector<bool> starts = unit_starts(text);
    for (size_t p = 0; p < text.size();) {
      // Takes what fits without splitting a character: with 5 free bytes and a text of two-byte
      // characters, 4 bytes go into this row and the rest further down.
      size_t take = std::min(free, text.size() - p);
      if (p + take < text.size() && !starts[p + take]) --take;
      if (take == 0) return true;  // a character wider than the room
      t_.rows[row].replace(target, take, text, p, take);
      p += take;
      if (p >= text.size()) break;
      // The following row is used if it has blanks for the next piece; otherwise a row holding
      // only the lines is inserted.
      const bool next_free = row + 1 < t_.rows.size() &&
                             blanks_at(t_.rows[row + 1], target) >= std::min(free, text.size() - p);
      if (!next_free) {
        if (!fits(t_.rows.size() + 1, t_.width)) return false;
        t_.rows.insert(t_.rows.begin() + static_cast<long>(row) + 1, lines_only(t_.rows[row]));
        // Count 0 means that no source column belongs to the added row, so later lookups by
        // column_to_row still reach the right rows.
        t_.merge_counts.insert(t_.merge_counts.begin() + static_cast<long>(row) + 1, 0);
      }
      ++row;
    }
    return true;
  }

  const std::vector<std::string>& source_;
  size_t room_;
  TransposedTable& t_;
  size_t width_ = 0;
  std::vector<std::vector<bool>> starts_;
  std::vector<size_t> column_widths_;
};

}  // namespace

// With counts 1, 5, 1 and offset 8 the column is 4; taking off 1 and then 5 makes it negative, so
// the answer is row 1. A row with count 0 cannot turn it negative and so is never returned.
int column_to_row(const std::vector<int>& merge_counts, size_t offset) {
  long v = static_cast<long>(offset / 2);
  size_t k = 0;
  while (v >= 0 && k < merge_counts.size()) v -= merge_counts[k++];
  if (v >= 0) return static_cast<int>(merge_counts.size());  // beyond the table
  return static_cast<int>(k) - 1;
}

void widen_columns(TransposedTable& table, size_t offset, int n) {
  if (n <= 0) return;
  std::string fill(static_cast<size_t>(2 * n), ' ');
  for (std::string& row : table.rows) {
    // The fill depends on the byte just before the gap, so it is worked out for each row. `n`
    // counts two-byte units: 3 inserts 6 bytes.
    const uint8_t before = offset > 0 ? byte_at(row, offset - 1) : 0;
    qivo::widened_column_fill(fill.data(), before, n);
    row.insert(std::min(offset, row.size()), fill);
  }
  table.width += fill.size();
}

// Callers take 1 as a number and a negative value as text; a cell of kind 0 can receive a number
// without a mismatch.
int cell_number_kind(const std::string& text) {
  return qivo::numeric_field_kind(text.c_str(), false);
}

// Clears `out` first. After false it may hold a half-built table, so the caller has to fall back
// on its own rows.
bool transpose_table(const std::vector<std::string>& rows, size_t room, TransposedTable& out) {
  out = TransposedTable{};
  return Transposer(rows, room, out).run();
}

}  // namespace toolbox
