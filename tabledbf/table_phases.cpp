// Reading the table: the header scan that finds the table, its header and
// its first data row, and the record phase that cuts the rest into records.
#include "common/tableline.h"
#include "common/textline.h"
#include "pc/stream.h"
#include "tabledbf/detail/converter.h"

namespace tbldbf {
namespace {

// Lines that carry cells: rows of text, and rows with text and rule pieces.
bool is_text_row(qivo::TableLineKind kind) {
  return kind == qivo::LINE_CELL_ROW || kind == qivo::LINE_PARTIAL_RULE_TEXT;
}

}  // namespace

bool Converter::read_next_line() {
  return qivo::read_table_line(line_.data(), *text_) != nullptr;
}

bool Converter::past_range() const {
  return options_.last_line != 0 && line_number_ > options_.last_line;
}

// ---------------------------------------------------------------------------
// Header scan

void Converter::scan_header() {
  for (;;) {
    ++line_number_;
    if (past_range() || !read_next_line()) exit_with_code(EXIT_NO_TABLE);
    const char* line = line_.data();
    if (options_.first_line != 0 && line_number_ < options_.first_line) continue;
    if (is_control_line(line)) continue;
    if (options_.marked_groups && is_start_marker(scan_markers(line))) in_group_ = true;

    int columns = 0;
    qivo::TableLineKind kind = qivo::LINE_NONE;
    if (in_group_) {
      kind = qivo::classify_table_line(line, columns);
      if (is_text_row(kind)) {
        if (header_phase_ == IN_HEADER) header_phase_ = BEFORE_TABLE;
        end_header_scan(columns);
        return;
      }
    } else {
      // An existing database needs no header: only the groups count.
      if (options_.marked_groups && !new_database_) continue;
      kind = qivo::classify_table_line(line, columns);
    }

    if (kind == qivo::LINE_TOP) {
      header_phase_ = IN_HEADER;
      continue;
    }
    if (header_phase_ == IN_HEADER) {
      if (is_text_row(kind)) {
        if (kind == qivo::LINE_PARTIAL_RULE_TEXT) header_limit_ = HEADER_LINES_MIXED;
        if (header_count_ >= header_limit_) {
          // Too many lines for a header: this is a table without one.
          header_phase_ = BEFORE_TABLE;
          end_header_scan(columns);
          return;
        }
        header_lines_[static_cast<size_t>(header_count_++)] = line;
      } else if (kind == qivo::LINE_RULE) {
        header_phase_ = HEADER_CLOSED;
      } else if (kind == qivo::LINE_BOTTOM) {
        header_phase_ = BEFORE_TABLE;
        end_header_scan(columns);
        take_last_header_line_as_row();
        return;
      }
      continue;
    }
    if (is_text_row(kind) && !(options_.marked_groups && !in_group_)) {
      end_header_scan(columns);
      return;
    }
  }
}

void Converter::end_header_scan(int columns) {
  pending_row_ = line_.data();
  table_columns_ = columns;
  has_header_ = header_phase_ == HEADER_CLOSED;
}

void Converter::take_last_header_line_as_row() {
  // A table closed by its bottom rule before any full rule has no header:
  // its rows are all data, and a bottom rule has no cells to give the
  // fields. The last of them is the row the others are measured against;
  // they still come first as records.
  if (header_count_ == 0) return;
  pending_row_ = header_lines_[static_cast<size_t>(--header_count_)];
  qivo::classify_table_line(pending_row_.c_str(), table_columns_);
}

// ---------------------------------------------------------------------------
// Record phase

void Converter::record_phase() {
  // Lines taken for a header that turned out to be none are data.
  if (!has_header_) {
    for (int i = 0; i < header_count_; ++i) {
      process_data_line(header_lines_[static_cast<size_t>(i)].c_str());
    }
  }
  process_data_line(pending_row_.c_str());
  bool at_end = false;
  while (!at_end) at_end = process_new_line();
}

bool Converter::process_new_line() {
  bool separator = false;
  bool take = false;
  bool at_end = false;
  ++line_number_;
  if (end_group_pending_) {
    separator = true;
    end_group_pending_ = false;
  }
  // A top rule opens a repeated header, but the record before it is a real
  // one: only what is gathered inside the header is thrown away.
  const bool was_page_header = page_header_;
  const char* line = line_.data();

  if (past_range() || !read_next_line()) {
    at_end = separator = take = true;
  } else if (is_control_line(line)) {
    take = true;
  } else {
    int markers = 0;
    if (options_.marked_groups) {
      markers = scan_markers(line);
      if (is_start_marker(markers)) in_group_ = true;
    }
    if (!options_.marked_groups || in_group_) classify_record_line(line, separator, take);
    if (options_.marked_groups && is_end_marker(markers)) {
      in_group_ = false;
      end_group_pending_ = true;
    }
  }

  if (options_.multi_line && separator && record_has_data_) {
    record_has_data_ = false;
    if (page_header_ && was_page_header) {
      for (std::string& value : values_) value.clear();
    } else {
      write_record();
    }
  }
  if (end_header_) {
    page_header_ = false;
    skipped_ = 0;
    end_header_ = false;
  }
  if (!take) return false;
  if (at_end) return true;
  process_data_line(line);
  return false;
}

void Converter::classify_record_line(const char* line, bool& separator, bool& take) {
  int columns = 0;
  switch (qivo::classify_table_line(line, columns)) {
    case qivo::LINE_TOP:
      separator = true;
      if (!options_.no_repeated_header) page_header_ = true;
      break;
    case qivo::LINE_BOTTOM:
      separator = true;
      break;
    case qivo::LINE_CELL_ROW:
      if (page_header_ && ++skipped_ > header_limit_) {
        end_header_ = true;
        header_limit_ = HEADER_LINES_PLAIN;
      }
      take = true;
      break;
    case qivo::LINE_PARTIAL_RULE_TEXT:
      if (!page_header_) abort_with_line(EXIT_IRREGULAR_LINE, SHOWN_ROW_BYTES, line);
      header_limit_ = HEADER_LINES_MIXED;
      if (++skipped_ > HEADER_LINES_MIXED) {
        end_header_ = true;
        header_limit_ = HEADER_LINES_PLAIN;
      } else {
        take = true;
      }
      break;
    case qivo::LINE_RULE:
      separator = true;
      if (skipped_ > 0 && !options_.multi_line) take_back_repeated_header();
      end_header_ = true;
      header_limit_ = HEADER_LINES_PLAIN;
      break;
    default:
      break;
  }
}

void Converter::take_back_repeated_header() {
  // The lines of the repeated header went in as records; the next records
  // overwrite them.
  written_ -= static_cast<uint32_t>(skipped_);
  if (!writer_->seek_record(old_count_ + written_)) {
    if (writer_->failed()) end_with_write_error();
    exit_with_code(EXIT_BAD_HEADER);
  }
}

void Converter::process_data_line(const char* line) {
  CellWalker walker(line, qivo::CELL_LOOSE);
  for (size_t i = 0; i < fields_.size(); ++i) {
    CellSpan cell;
    const bool found = walker.next(cell);
    const bool in_row = static_cast<int>(i) < geometry_.count;
    if (!found || !in_row) {
      if (in_row) abort_with_line(EXIT_IRREGULAR_LINE, SHOWN_ROW_BYTES, line);
      continue;
    }
    if (!(cell == geometry_.cells[i])) abort_with_line(EXIT_IRREGULAR_LINE, SHOWN_CELL_BYTES, line);

    const std::string_view raw(line + cell.start, static_cast<size_t>(cell.width));
    const std::string_view trimmed = qivo::trim_spaces(raw);
    const DbfField& field = fields_[i];
    std::string& value = values_[i];
    // Blanks keep a value where the table put it, when they fit: numbers
    // and dates always, other text unless a cell runs over several lines.
    const bool raw_fits = value.size() + raw.size() <= field.width;
    const bool aligned = !trimmed.empty() && (field.type == 'N' || field.type == 'D');
    const std::string_view text = raw_fits && (aligned || !options_.multi_line) ? raw : trimmed;
    if (value.size() + text.size() > field.width) {
      abort_with_line(EXIT_VALUE_TOO_LONG, SHOWN_ROW_BYTES, line);
    }
    value += text;
    record_has_data_ = true;
  }
  if (!options_.multi_line) write_record();
}

}  // namespace tbldbf
