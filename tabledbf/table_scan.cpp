#include "tabledbf/table_scan.h"

#include <cstring>

#include "common/tableline.h"
#include "pc/machine/charset.h"

namespace tbldbf {
namespace {

constexpr std::string_view CONTROL_MARK = "^@";
constexpr std::string_view START_WORD = "TBLDBF";
constexpr std::string_view END_WORD = "ENDDBF";
// Names of a repeated header text get a letter and a digit; the text is cut
// to this many bytes first so that the name stays within 10.
constexpr size_t SUFFIXED_NAME_MAX = DBF_NAME_MAX - 2;

bool is_gb_byte(uint8_t b) {
  return b >= 0xA1 && b <= 0xFE;
}

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool starts_with_word(const char* text, std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (text[i] == '\0' || upper_ascii(text[i]) != word[i]) return false;
  }
  return true;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
  }
  return true;
}

bool name_taken(std::string_view name, std::span<const DbfField> earlier) {
  for (const DbfField& f : earlier) {
    if (same_name(name, f.name)) return true;
  }
  return false;
}

struct FilteredName {
  std::string name;
  bool cut_short = false;
};

// Keeps what a field name may hold: upper-cased letters, digits and GB2312
// characters, within `limit` bytes. What would not fit is left out and the
// filtering goes on; a character with a bad second byte ends the name.
FilteredName filter_name(std::string_view text, size_t limit) {
  FilteredName out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      const char c = upper_ascii(text[i]);
      ++i;
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!keep) continue;
      if (out.name.size() + 1 > limit) {
        out.cut_short = true;
        continue;
      }
      out.name.push_back(c);
      continue;
    }
    const uint8_t second = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    if (!is_gb_byte(lead)) {  // a formatting code or 0xFF: dropped whole
      if (second == 0) break;
      i += 2;
      continue;
    }
    if (!is_gb_byte(second)) break;
    if (out.name.size() + 2 > limit) {
      // Left out, but a letter or digit after it may still fit.
      out.cut_short = true;
      i += 2;
      continue;
    }
    out.name.append(text.substr(i, 2));
    i += 2;
  }
  return out;
}

// The bytes of a header cell that count: characters and symbols, no blanks.
void append_header_cell(std::string& out, std::string_view cell) {
  for (size_t i = 0; i < cell.size(); ++i) {
    const auto b = static_cast<uint8_t>(cell[i]);
    if (b >= 0x80) {
      out.push_back(cell[i]);
      if (i + 1 < cell.size()) out.push_back(cell[++i]);
    } else if (b != ' ') {
      out.push_back(cell[i]);
    }
  }
}

}  // namespace

int scan_markers(const char* line) {
  int markers = 0;
  for (const char* at = std::strstr(line, "^@"); at != nullptr; at = std::strstr(at + 1, "^@")) {
    const char* word = at + CONTROL_MARK.size();
    if (starts_with_word(word, START_WORD)) {
      markers = (markers | MARK_START) & ~MARK_LAST_IS_END;
    } else if (starts_with_word(word, END_WORD)) {
      markers |= MARK_END | MARK_LAST_IS_END;
    }
  }
  return markers;
}

bool is_control_line(const char* line) {
  return std::strncmp(line, "^@", 2) == 0;
}

bool CellWalker::next(CellSpan& cell) {
  int width = 0;
  const int position = qivo::next_cell(line_ + offset_, width, strict_);
  if (position == 0) return false;
  cell.start = offset_ + position - 1;
  cell.width = width;
  offset_ = cell.start + width;
  return true;
}

RowGeometry measure_row(const char* line) {
  RowGeometry geometry;
  CellWalker walker(line, qivo::CELL_LOOSE);
  CellSpan cell;
  while (geometry.cell_count < MAX_CELLS && walker.next(cell))
    geometry.cells[geometry.cell_count++] = cell;
  return geometry;
}

std::string column_header_text(std::span<const std::string> header_lines, int start, int width) {
  std::string text;
  bool previous_exact = false;
  for (size_t k = 0; k < header_lines.size(); ++k) {
    // Text of a cell that spans this column and others is kept apart from
    // the column's own text by a blank; stacked cells of the column's own
    // width join without one.
    if (k > 0 && !text.empty() && text.back() != ' ' && !previous_exact) text.push_back(' ');
    previous_exact = false;
    const std::string& line = header_lines[k];
    CellWalker walker(line.c_str(), qivo::CELL_STRICT);
    CellSpan cell;
    while (walker.next(cell)) {
      if (cell.start + cell.width <= start) continue;
      if (cell.start > start) break;
      append_header_cell(text, std::string_view(line).substr(cell.start, cell.width));
      previous_exact = cell.start == start && cell.width == width;
      break;
    }
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string make_field_name(std::string_view text, std::span<const DbfField> earlier) {
  FilteredName filtered = filter_name(text, DBF_NAME_MAX);
  if (filtered.cut_short) {
    // The last word of a long header names the column best.
    const size_t blank = text.rfind(' ');
    const std::string_view last_word =
        blank == std::string_view::npos ? text : text.substr(blank + 1);
    filtered = filter_name(last_word, DBF_NAME_MAX);
  }
  std::string name = std::move(filtered.name);
  if (!name.empty() && !name_taken(name, earlier)) return name;

  if (name.size() > SUFFIXED_NAME_MAX) name = filter_name(text, SUFFIXED_NAME_MAX).name;
  std::string candidate = name;
  for (char digit = '1'; digit <= '9'; ++digit) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      candidate = name + letter + digit;
      if (!name_taken(candidate, earlier)) return candidate;
    }
  }
  return candidate;  // never reached: a database has fewer fields than suffixes
}

std::string_view whole_characters(std::string_view text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t unit = pc::gb_unit_length(static_cast<uint8_t>(text[end]));
    if (end + unit > limit || end + unit > text.size()) break;
    end += unit;
  }
  return text.substr(0, end);
}

}  // namespace tbldbf
