// Table-line conversion and the table scanners.
#include "common/tableline.h"

#include <algorithm>

namespace qivo {
namespace {

// Plain char may be signed; without the cast a lead byte such as 0xA9 could compare as negative
// and pass for a single byte.
uint8_t byte_at(const char* text, size_t i) {
  return static_cast<uint8_t>(text[i]);
}

// Calls visit(offset, lead, second) for every complete two-byte unit of the
// line until visit returns false; single bytes are skipped, a lead byte
// before the NUL ends the walk.
template <class Visit>
void for_each_pair(const char* line, Visit visit) {
  size_t i = 0;
  for (;;) {
    const uint8_t c = byte_at(line, i);
    if (c == 0) return;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const uint8_t second = byte_at(line, i + 1);
    // Leaving here keeps i += 2 from stepping over the NUL.
    if (second == 0) return;
    if (!visit(i, c, second)) return;
    // Skips the second byte as well, so that it is never taken for a lead. In B0 A9 A4 C4 the
    // middle bytes look like a table line, but belong to two different units.
    i += 2;
  }
}

}  // namespace

void widened_column_fill(char* out, uint8_t before, int n) {
  const int arm = is_table_line_second(before) ? table_line_arm(before, ARM_RIGHT) : ARM_NONE;
  for (int k = 0; k < n; ++k) {
    char* unit = out + 2 * k;
    if (arm == ARM_NONE) {
      unit[0] = ' ';
      unit[1] = ' ';
    } else {
      unit[0] = static_cast<char>(TABLE_LINE_LEAD);
      unit[1] = static_cast<char>(arm == ARM_THIN ? 0xA4 : 0xA5);
    }
  }
}

void convert_table_line_chars(char* line, char form, char weight) {
  for_each_pair(line, [&](size_t i, uint8_t lead, uint8_t second) {
    // Both leads are accepted, so row 9 and row 6 convert into each other. The English pairs start
    // with 0x20, 0xC4 or 0xCD and are not recognised again, which makes that form one-way.
    if ((lead != TABLE_LINE_LEAD && lead != ROW6_LEAD) || !is_table_line_second(second)) {
      return true;
    }
    // The weight moves a character only within its shape group. For 0xC3 the group size is 8, so
    // thin gives 8 * (0xC3 / 8) = 0xC0 and thick gives 0xC7.
    const uint8_t shaped = table_line_weighted(second, weight);
    switch (form) {
      case FORM_ROW9:
        line[i] = static_cast<char>(TABLE_LINE_LEAD);
        line[i + 1] = static_cast<char>(shaped);
        break;
      case FORM_ROW6:
        line[i] = static_cast<char>(ROW6_LEAD);
        line[i + 1] = static_cast<char>(shaped);
        break;
      case FORM_ENGLISH:
        // shaped stays within 0xA4 to 0xEF, so the index stays within 0 to 75. For example 0xB0 -
        // 0xA4 = 12 selects the pair 0x20 0xDA.
        line[i] = static_cast<char>(ENGLISH_LINE_PAIRS[shaped - ENGLISH_PAIRS_FIRST][0]);
        line[i + 1] = static_cast<char>(ENGLISH_LINE_PAIRS[shaped - ENGLISH_PAIRS_FIRST][1]);
        break;
      default:
        line[i + 1] = static_cast<char>(shaped);
        break;
    }
    return true;
  });
}

int find_table_char(const char* line, int lo, int hi) {
  int found = 0;
  for_each_pair(line, [&](size_t i, uint8_t lead, uint8_t second) {
    if (lead == TABLE_LINE_LEAD && second >= lo && second <= hi) {
      // The offset plus one leaves 0 free for "not found". Used as a 0-based index, the same
      // number points at the unit's second byte, which classify_table_line relies on.
      found = static_cast<int>(i + 1);
      return false;
    }
    return true;
  });
  return found;
}

// Walks forward to the end and keeps the latest hit. A backward search could not tell lead bytes
// from second bytes.
int find_last_table_char(const char* line, int lo, int hi) {
  int found = 0;
  for_each_pair(line, [&](size_t i, uint8_t lead, uint8_t second) {
    if (lead == TABLE_LINE_LEAD && second >= lo && second <= hi) found = static_cast<int>(i + 1);
    return true;
  });
  return found;
}

namespace {

// The first table-line character in either of two ranges: one walk that stops
// at the first hit, where two separate searches would each run on to the end
// of the line when their range does not occur.
int find_table_char_of_either(const char* line, int lo1, int hi1, int lo2, int hi2) {
  int found = 0;
  for_each_pair(line, [&](size_t i, uint8_t lead, uint8_t second) {
    if (lead == TABLE_LINE_LEAD &&
        ((second >= lo1 && second <= hi1) || (second >= lo2 && second <= hi2))) {
      found = static_cast<int>(i + 1);
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace

int next_cell(const char* line, int& width, bool strict) {
  width = 0;
  // Strict mode opens at a bar or a tee that closes a rule on its left (0xC8 to 0xCF), so the
  // stretch inside a rule is not reported as a cell.
  const int left = strict ? find_table_char_of_either(line, 0xA6, 0xA7, 0xC8, 0xCF)
                          : find_table_char_of_either(line, 0xA6, 0xA7, 0xC0, 0xEF);
  if (left == 0) return 0;
  const char* rest = line + left + 1;  // the byte after the delimiter
  const int right = find_table_char_of_either(rest, 0xA6, 0xA7, 0xC0, strict ? 0xC7 : 0xEF);
  // An opened cell without a closing delimiter does not count; width is still 0 here.
  if (right == 0) return 0;
  // For A9 A6 'a' 'b' A9 A6, left is 1 and right is 3, so the width is 2 and the returned position
  // is 3, the 'a'. Two adjacent delimiters give a cell of width 0.
  width = right - 1;
  return left + 2;
}

namespace {

enum class FirstClass { top, bottom, bar, left_tee, other };

FirstClass class_of_first(uint8_t second) {
  if (second >= 0xB0 && second <= 0xB3) return FirstClass::top;
  if (second >= 0xB8 && second <= 0xBB) return FirstClass::bottom;
  if (second == 0xA6 || second == 0xA7) return FirstClass::bar;
  if (second >= 0xC0 && second <= 0xC7) return FirstClass::left_tee;
  return FirstClass::other;
}

// Top and bottom lines need matching corners at both ends. A tee at one end and a bar at the other
// mean that the rule covers only some of the columns.
TableLineKind kind_of_ends(FirstClass first, uint8_t last) {
  const bool bar = last == 0xA6 || last == 0xA7;
  if (last >= 0xB4 && last <= 0xB7 && first == FirstClass::top) return LINE_TOP;
  if (last >= 0xBC && last <= 0xBF && first == FirstClass::bottom) return LINE_BOTTOM;
  if (bar && first == FirstClass::bar) return LINE_EMPTY_ROW;
  if (bar && first == FirstClass::left_tee) return LINE_PARTIAL_RULE;
  if (last >= 0xC8 && last <= 0xCF) {
    if (first == FirstClass::left_tee) return LINE_RULE;
    if (first == FirstClass::bar) return LINE_PARTIAL_RULE;
  }
  return LINE_OTHER;
}

struct Between {
  // Starts at 1 because dividers are counted, and n dividers separate n + 1 columns.
  int columns = 1;
  bool single_byte = false;  // any byte below 0x80, blanks included
  bool text = false;
  bool rule = false;  // any table-line character other than │ ┃
};

Between scan_between(const char* from, int size) {
  Between b;
  int k = 0;
  while (k < size) {
    const uint8_t c = byte_at(from, static_cast<size_t>(k));
    if (c < 0x80) {
      b.single_byte = true;
      if (c != ' ') b.text = true;
      ++k;
      continue;
    }
    if (k + 1 >= size) break;  // would run into the closing character
    const uint8_t second = byte_at(from, static_cast<size_t>(k + 1));
    if (c == TABLE_LINE_LEAD && is_table_line_second(second)) {
      // A bar only separates columns. Any other table-line character marks a rule, and from 0xB0
      // on it also has a vertical arm and so counts as a divider: ─┬─ gives 2 columns and rule
      // set.
      if (second == 0xA6 || second == 0xA7) {
        ++b.columns;
      } else {
        b.rule = true;
        if (second >= 0xB0) ++b.columns;
      }
    } else {
      b.text = true;  // characters, formatting codes and other row-9 symbols
    }
    k += 2;
  }
  return b;
}

}  // namespace

TableLineKind classify_table_line(const char* line, int& columns) {
  columns = 1;
  const int first = find_table_char(line, 0xA4, 0xEF);
  if (first == 0) return LINE_NONE;
  const FirstClass first_class = class_of_first(byte_at(line, static_cast<size_t>(first)));
  const char* rest = line + first + 1;
  // The range leaves out horizontals and the characters from 0xD0 on, which cannot close a line.
  // Text after the closing character plays no part in the kind.
  const int last = find_last_table_char(rest, 0xA6, 0xCF);
  // At least one unit and an even number of bytes between the two.
  if (last <= 2 || last % 2 == 0) return LINE_OTHER;
  TableLineKind kind = kind_of_ends(first_class, byte_at(rest, static_cast<size_t>(last)));
  if (kind == LINE_OTHER) return kind;

  // last is 1-based, so last - 1 bytes lie before the closing character: with last = 5 two units
  // are scanned.
  const Between between = scan_between(rest, last - 1);
  columns = between.columns;
  // This must come before the last test below. A ├ … ┤ line holding blanks becomes a partial rule
  // here, and one that also holds text is then raised to LINE_PARTIAL_RULE_TEXT.
  if (kind == LINE_RULE && (between.single_byte || between.text)) kind = LINE_PARTIAL_RULE;
  if (kind == LINE_EMPTY_ROW) {
    // A rule outweighs text, so a │ … │ line with both ends up as a partial rule with text and not
    // as a cell row.
    if (between.rule) {
      kind = LINE_PARTIAL_RULE;
    } else if (between.text) {
      kind = LINE_CELL_ROW;
    }
  }
  if (kind == LINE_PARTIAL_RULE && between.text) kind = LINE_PARTIAL_RULE_TEXT;
  return kind;
}

}  // namespace qivo
