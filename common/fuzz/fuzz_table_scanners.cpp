// Fuzzes the table scanners and the form conversion on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/tableline.h"

namespace {

// Calls abort instead of using assert, so the checks stay active in builds that define NDEBUG.
void check(bool ok) {
  if (!ok) std::abort();
}

// next_cell gives a 1-based position relative to the pointer it receives, hence the - 1. Each step
// moves offset to the cell's closing delimiter, not past it, because that character may also open
// the next cell.
void walk_cells(const char* line, size_t length, bool strict) {
  size_t offset = 0;
  // A found cell starts at position 3 or later, so offset grows by at least 2 a step and length +
  // 1 rounds are more than enough.
  for (size_t guard = 0; guard <= length; ++guard) {
    int width = 0;
    const int start = qivo::next_cell(line + offset, width, strict);
    if (start == 0) return;
    check(width >= 0 && offset + static_cast<size_t>(start) - 1 + width <= length);
    offset += static_cast<size_t>(start) - 1 + static_cast<size_t>(width);
  }
  std::abort();  // a row walk always ends
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  // The input may hold a NUL of its own, so the scanners' limit is the string length and not size.
  const size_t length = std::strlen(line.data());

  int columns = 0;
  const qivo::TableLineKind kind = qivo::classify_table_line(line.data(), columns);
  check(kind >= qivo::LINE_NONE && kind <= qivo::LINE_PARTIAL_RULE_TEXT);
  // Every column after the first needs a two-byte divider: 6 bytes allow at most 4 columns.
  check(columns >= 1 && static_cast<size_t>(columns) <= length / 2 + 1);
  walk_cells(line.data(), length, qivo::CELL_STRICT);
  walk_cells(line.data(), length, qivo::CELL_LOOSE);
  const int first = qivo::find_table_char(line.data(), 0xA4, 0xEF);
  const int last = qivo::find_last_table_char(line.data(), 0xA4, 0xEF);
  check((first == 0) == (last == 0) && first <= last && static_cast<size_t>(last) < length + 1);

  for (char form : {qivo::FORM_ROW9, qivo::FORM_ROW6, qivo::FORM_ENGLISH}) {
    for (char weight : {qivo::WEIGHT_KEEP, qivo::WEIGHT_THIN, qivo::WEIGHT_THICK}) {
      std::vector<char> copy = line;
      qivo::convert_table_line_chars(copy.data(), form, weight);
      check(std::strlen(copy.data()) == length);
    }
  }
  // Row 9 -> row 6 -> row 9 gives back every table-line character in row 9.
  std::vector<char> there = line;
  qivo::convert_table_line_chars(there.data(), qivo::FORM_ROW6, qivo::WEIGHT_KEEP);
  qivo::convert_table_line_chars(there.data(), qivo::FORM_ROW9, qivo::WEIGHT_KEEP);
  // The input may already hold row-6 characters, which the round trip also turns into row 9. The
  // result is therefore compared with a direct conversion to row 9, not with the input.
  std::vector<char> once = line;
  qivo::convert_table_line_chars(once.data(), qivo::FORM_ROW9, qivo::WEIGHT_KEEP);
  check(there == once);
  return 0;
}
