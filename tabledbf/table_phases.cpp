// Reading the table: the header scan that finds the table, its header and
// its first data row, and the record phase that cuts the rest into records.
#include "common/tableline.h"
#include "common/textline.h"
#include "pc/dos/stream.h"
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
  return options_.last_line != 0 && scan_.line_number > options_.last_line;
}

// ---------------------------------------------------------------------------
// Header scan

void Converter::scan_header() {
  for (;;) {
    ++scan_.line_number;
    if (past_range() || !read_next_line()) exit_with_code(EXIT_NO_TABLE);
    const char* line = line_.data();
    if (options_.first_line != 0 && scan_.line_number < options_.first_line) continue;
    if (is_control_line(line)) continue;
    if (options_.marked_groups && is_start_marker(scan_markers(line))) scan_.in_group = true;

    int columns = 0;
    qivo::TableLineKind kind = qivo::LINE_NONE;
    if (scan_.in_group) {
      kind = qivo::classify_table_line(line, columns);
      if (is_text_row(kind)) {
        if (scan_.header_phase == IN_HEADER) scan_.header_phase = BEFORE_TABLE;
        end_header_scan(columns);
        return;
      }
    } else {
      // An existing database needs no header: only the groups count.
      if (options_.marked_groups && !new_database_) continue;
      kind = qivo::classify_table_line(line, columns);
    }

    if (kind == qivo::LINE_TOP) {
      scan_.header_phase = IN_HEADER;
      continue;
    }
    if (scan_.header_phase == IN_HEADER) {
      if (is_text_row(kind)) {
        if (kind == qivo::LINE_PARTIAL_RULE_TEXT) scan_.header_limit = HEADER_LINES_MIXED;
        if (scan_.header_count >= scan_.header_limit) {
          // Too many lines for a header: this is a table without one.
          scan_.header_phase = BEFORE_TABLE;
          end_header_scan(columns);
          return;
        }
        scan_.header_lines[static_cast<size_t>(scan_.header_count++)] = line;
      } else if (kind == qivo::LINE_RULE) {
        scan_.header_phase = HEADER_CLOSED;
      } else if (kind == qivo::LINE_BOTTOM) {
        scan_.header_phase = BEFORE_TABLE;
        end_header_scan(columns);
        take_last_header_line_as_row();
        return;
      }
      continue;
    }
    if (is_text_row(kind) && !(options_.marked_groups && !scan_.in_group)) {
      end_header_scan(columns);
      return;
    }
  }
}

void Converter::end_header_scan(int columns) {
  scan_.pending_row = line_.data();
  scan_.table_columns = columns;
  scan_.has_header = scan_.header_phase == HEADER_CLOSED;
}

void Converter::take_last_header_line_as_row() {
  // A table closed by its bottom rule before any full rule has no header:
  // its rows are all data, and a bottom rule has no cells to give the
  // fields. The last of them is the row the others are measured against;
  // they still come first as records. Rules alone are no table, whether
  // the fields are to be made or are there already.
  if (scan_.header_count == 0) exit_with_code(EXIT_NO_TABLE);
  scan_.pending_row = scan_.header_lines[static_cast<size_t>(--scan_.header_count)];
  qivo::classify_table_line(scan_.pending_row.c_str(), scan_.table_columns);
}

// ---------------------------------------------------------------------------
// Record phase

void Converter::record_phase() {
  // Lines taken for a header that turned out to be none are data.
  if (!scan_.has_header) {
    for (int i = 0; i < scan_.header_count; ++i) {
      process_data_line(scan_.header_lines[static_cast<size_t>(i)].c_str());
    }
  }
  process_data_line(scan_.pending_row.c_str());
  bool at_end = false;
  while (!at_end) at_end = process_new_line();
}

bool Converter::process_new_line() {
  bool separator = false;
  bool take = false;
  bool at_end = false;
  ++scan_.line_number;
  if (scan_.end_group_pending) {
    separator = true;
    scan_.end_group_pending = false;
  }
  // A top rule opens a repeated header, but the record before it is a real
  // one: only what is gathered inside the header is thrown away.
  const bool was_page_header = scan_.page_header;
  const char* line = line_.data();

  if (past_range() || !read_next_line()) {
    at_end = separator = take = true;
  } else if (is_control_line(line)) {
    take = true;
  } else {
    int markers = 0;
    if (options_.marked_groups) {
      markers = scan_markers(line);
      if (is_start_marker(markers)) scan_.in_group = true;
    }
    if (!options_.marked_groups || scan_.in_group) classify_record_line(line, separator, take);
    if (options_.marked_groups && is_end_marker(markers)) {
      scan_.in_group = false;
      scan_.end_group_pending = true;
    }
  }

  if (options_.multi_line && separator && scan_.record_has_data) {
    scan_.record_has_data = false;
    if (scan_.page_header && was_page_header) {
      for (std::string& value : values_) value.clear();
    } else {
      write_record();
    }
  }
  if (scan_.end_header) {
    scan_.page_header = false;
    scan_.skipped = 0;
    scan_.end_header = false;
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
      if (!options_.no_repeated_header) scan_.page_header = true;
      break;
    case qivo::LINE_BOTTOM:
      separator = true;
      break;
    case qivo::LINE_CELL_ROW:
      if (scan_.page_header && ++scan_.skipped > scan_.header_limit) {
        scan_.end_header = true;
        scan_.header_limit = HEADER_LINES_PLAIN;
      }
      take = true;
      break;
    case qivo::LINE_PARTIAL_RULE_TEXT:
      if (!scan_.page_header) abort_with_line(EXIT_IRREGULAR_LINE, SHOWN_ROW_BYTES, line);
      scan_.header_limit = HEADER_LINES_MIXED;
      if (++scan_.skipped > HEADER_LINES_MIXED) {
        scan_.end_header = true;
        scan_.header_limit = HEADER_LINES_PLAIN;
      } else {
        take = true;
      }
      break;
    case qivo::LINE_RULE:
      separator = true;
      if (scan_.skipped > 0 && !options_.multi_line) take_back_repeated_header();
      scan_.end_header = true;
      scan_.header_limit = HEADER_LINES_PLAIN;
      break;
    default:
      break;
  }
}

void Converter::take_back_repeated_header() {
  // The lines of the repeated header went in as records; the next records
  // overwrite them.
  scan_.written -= static_cast<uint32_t>(scan_.skipped);
  if (!writer_->seek_record(old_count_ + scan_.written)) {
    if (writer_->failed()) end_with_write_error();
    exit_with_code(EXIT_BAD_HEADER);
  }
}

void Converter::process_data_line(const char* line) {
  CellWalker walker(line, qivo::CELL_LOOSE);
  for (size_t i = 0; i < fields_.size(); ++i) {
    CellSpan cell;
    const bool found = walker.next(cell);
    const bool in_row = static_cast<int>(i) < scan_.row_geometry.cell_count;
    if (!found || !in_row) {
      if (in_row) abort_with_line(EXIT_IRREGULAR_LINE, SHOWN_ROW_BYTES, line);
      continue;
    }
    if (!(cell == scan_.row_geometry.cells[i]))
      abort_with_line(EXIT_IRREGULAR_LINE, SHOWN_CELL_BYTES, line);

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
    scan_.record_has_data = true;
  }
  if (!options_.multi_line) write_record();
}

}  // namespace tbldbf
