/*
 * Turns document lines into rows of manuscript paper, where a Chinese character fills a cell, an
 * ASCII character half a cell and a two-byte control code nothing. A line goes through
 * to_grid_text, which filters its codes and sets flags, then cells_of, which fixes the cell
 * layout. cell_bytes measures how much of that text fills a number of cells, and build_grid_row
 * draws a piece as three parallel lines. AttributeTracker remembers the attributes left open in
 * the text it has followed, so they can be closed and opened again.
 */
#include "gridpaper/grid_text.h"

#include <algorithm>
#include <string>

#include "common/tableline.h"
#include "pc/machine/charset.h"

namespace gridpaper {
namespace {

uint8_t byte_at(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

constexpr bool is_code_lead(uint8_t b) {
  return b >= 0x80 && b <= 0xA0;
}

// The codes manuscript paper carries over into its rows.
bool grid_keeps_code(uint8_t lead, uint8_t x) {
  // Each code that AttributeTracker::follow acts on passes here, so its state can match the rows;
  // a code added there needs a place here too.
  switch (lead) {
    case 0x88:
      return x == 0xFE || x == 0xFF;
    case 0x91:
      return true;
    case 0x94:
      return x >= 0x80 && x <= 0x90 && x != 0x82 && x != 0x83;
    case 0x95:
      return x >= 0x88 && x <= 0x97;
    default:
      return false;
  }
}

void append_pair(std::string& out, uint8_t a, uint8_t b) {
  out += static_cast<char>(a);
  out += static_cast<char>(b);
}

// "^(", "^\", "^&", "^*" reach to the next ')'.
constexpr bool is_parenthesised_escape(char c) {
  return c == '(' || c == '\\' || c == '&' || c == '*';
}

constexpr char HLINE[] = "\xA9\xA4";         // ─
constexpr char TOP_TEE[] = "\xA9\xD0";       // ┬
constexpr char BOTTOM_TEE[] = "\xA9\xD8";    // ┴
constexpr char THIN_BAR[] = "\xA9\xA6";      // │
constexpr char THICK_BAR[] = "\xA9\xA7";     // ┃
constexpr uint8_t SEPARATOR_SIZE = 0x8A;     // 0x92 0x8A: the separators' size
constexpr uint8_t CHARACTER_SIZE = 0x86;     // 0x92 0x86
constexpr uint8_t PAIR_SIZE = 0x87;          // 0x92 0x87: two ASCII characters
constexpr uint8_t NO_SPACING = 0xBF;         // 0x99 0xBF
constexpr uint8_t TIGHT_SPACING = 0xBB;      // 0x99 0xBB
constexpr uint8_t CHARACTER_SPACING = 0xC3;  // 0x99 0xC3
// Keeps the spacing byte in range both ways: 0xBF + 62 = 0xFD and 0xBF - 62 = 0x81.
constexpr int MAX_RUN_SPACING = 62;

// One line of a grid row with the size and letter-spacing codes last written
// on it, so that a code is written only when it changes.
struct GridLine {
  std::string bytes;
  // No code byte equals -1, so the first size and spacing asked for are written out. A 0x92 or
  // 0x99 code appended straight to bytes would leave these values stale.
  int size = -1;
  int spacing = -1;

  void size_code(uint8_t x) {
    if (size == x) return;
    append_pair(bytes, 0x92, x);
    size = x;
  }
  void spacing_code(uint8_t x) {
    if (spacing == x) return;
    append_pair(bytes, 0x99, x);
    spacing = x;
  }
  void put(std::string_view text, int times = 1) {
    for (int i = 0; i < times; ++i) bytes += text;
  }
};

}  // namespace

GridText to_grid_text(std::string_view line) {
  GridText g;
  const std::string terminated(line);
  int columns = 0;
  if (qivo::is_table_line_kind(qivo::classify_table_line(terminated.c_str(), columns))) {
    g.flags = GRID_DROP;
    return g;
  }
  const size_t n = line.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = byte_at(line, i);
    if (is_code_lead(b)) {
      if (i + 1 >= n) break;
      const uint8_t x = byte_at(line, i + 1);
      // Tested before the two-byte codes, which would drop the four bytes as two unknown codes and
      // lose the page break.
      if (b == 0x89 && x == 0xDE && byte_at(line, i + 2) == 0x89 && byte_at(line, i + 3) == 0xDE) {
        g.flags |= GRID_PAGE_BREAK;
        i += 4;
        continue;
      }
      if (grid_keeps_code(b, x)) {
        append_pair(g.text, b, x);
      } else if (b == 0x94 && x == 0x9D) {
        g.flags |= GRID_CENTRED;
      } else if (b == 0x94 && x == 0x9E) {
        g.flags |= GRID_RIGHT;
      }
      i += 2;
      continue;
    }
    if (b >= 0xA1) {
      if (i + 1 >= n) break;
      const uint8_t s = byte_at(line, i + 1);
      if (s < 0xA1) {  // a lead byte without its character: dropped alone
        ++i;
        continue;
      }
      if (b == 0xA9 && (s == 0xA4 || s == 0xA5)) {
        g.text += "\xA1\xAA";  // ─ ━ become the dash
      } else {
        append_pair(g.text, b, s);
      }
      i += 2;
      continue;
    }
    if (b == '^') {
      const char next = i + 1 < n ? line[i + 1] : '\0';
      if (next == '^') {
        g.flags |= GRID_PAGE_BREAK;
        i += 2;
        continue;
      }
      if (is_parenthesised_escape(next) || next == '$') {
        // Skips the escape with its content: in "^(abc)x" the bracket is at 5 and reading goes on
        // at 6. Without a closing mark the caret becomes text and the characters after it are read
        // as usual.
        const size_t close = next == '$' ? line.find("$^", i + 2) : line.find(')', i + 2);
        if (close != std::string_view::npos) {
          i = close + (next == '$' ? 2 : 1);
        } else {
          g.text += '^';
          ++i;
        }
        continue;
      }
      if (next == '@') {
        if (i == 0) {
          // At the start of a line, "^@%" and "^@$" keep the whole line, marker included; other
          // "^@" lines are dropped. Further on, "^@" only cuts the line and the text before it
          // stays.
          const char marker = n > 2 ? line[2] : '\0';
          if (marker == '%' || marker == '$') {
            g.flags |= marker == '%' ? GRID_HEADER_PAGE : GRID_HEADER_FOOT;
            g.text.assign(line);
            normalize_grid_text(g.text);
            return g;
          }
          g.flags = GRID_DROP;
          g.text.clear();
          return g;
        }
        break;  // a control part ends the line
      }
      ++i;  // a caret before anything else
      continue;
    }
    if (b >= 0x20 && b <= 0x7E) g.text += static_cast<char>(b);
    ++i;
  }
  normalize_grid_text(g.text);
  return g;
}

// Each branch writes as many bytes as it reads, so the length stays the same. Afterwards a high
// byte is followed by another high byte or stands at the very end, which lets later walks step
// over pairs.
void normalize_grid_text(std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = byte_at(text, i);
    if (b == 0xA0 || b == 0x7F) {
      out += ' ';
      ++i;
    } else if (b == 0x1E) {
      out += '-';
      ++i;
    } else if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (i + 1 >= n) {
      out += static_cast<char>(b);
      ++i;
    } else {
      const uint8_t s = byte_at(text, i + 1);
      if ((b == 0xA1 && s == 0xA1) || (b == 0xA9 && s >= 0xA1 && s <= 0xA3)) {
        out += "  ";
      } else if (s < 0x80) {
        // Clears the high bit of the lead, so B0 41 becomes 30 41, two ASCII characters in place
        // of a broken pair.
        append_pair(out, static_cast<uint8_t>(b ^ 0x80), s);
      } else {
        append_pair(out, b, s);
      }
      i += 2;
    }
  }
  text = std::move(out);
}

// Blanks are held back until something visible follows, so blanks at the end are neither written
// nor counted. A code goes out at once and so moves ahead of blanks held before it. Leading blanks
// are dropped on request, and a code in front of them does not count as a start.
Cells cells_of(std::string_view text, bool drop_leading_blanks) {
  Cells c;
  int half = 0;    // half-cells since the last whole cell
  int blanks = 0;  // blanks collected, not yet written
  bool started = false;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = byte_at(text, i);
    if (b == ' ') {
      if (started || !drop_leading_blanks) ++blanks;
      ++i;
      continue;
    }
    if (b >= 0x80) {
      if (i + 1 >= n) break;
      if (is_code_lead(b)) {
        c.text.append(text.substr(i, 2));
        i += 2;
        continue;
      }
      c.text.append(static_cast<size_t>(blanks), ' ');
      half += blanks;
      blanks = 0;
      // A Chinese character has to start on a whole cell: after "a" a blank is added, half goes
      // from 1 to 2, and count grows by 2 / 2 + 1 = 2.
      if (half % 2 != 0) {
        c.text += ' ';
        ++half;
      }
      c.count += half / 2 + 1;
      half = 0;
      c.text.append(text.substr(i, 2));
      started = true;
      i += 2;
      continue;
    }
    c.text.append(static_cast<size_t>(blanks), ' ');
    half += blanks + 1;
    blanks = 0;
    c.text += static_cast<char>(b);
    started = true;
    ++i;
  }
  c.count += (half + 1) / 2;
  return c;
}

// Codes in front of a counted cell belong to the prefix, but codes right after cell n are left for
// what follows. A shorter text gives at most its own length.
int cell_bytes(std::string_view text, int n) {
  int cells = 0;
  int half = 0;
  size_t i = 0;
  while (i < text.size() && cells < n) {
    const uint8_t b = byte_at(text, i);
    if (b >= 0x80) {
      if (i + 1 >= text.size()) break;
      if (!is_code_lead(b)) {
        if (half != 0) {  // a half cell before a character is a cell of its own
          half = 0;
          if (++cells >= n) break;
        }
        ++cells;
      }
      i += 2;
      continue;
    }
    ++i;
    if (++half == 2) {
      ++cells;
      half = 0;
    }
  }
  return static_cast<int>(i);
}

// Counts half cells up to the next Chinese character or empty cell, passing over codes. "ab  c"
// gives 2, as the blanks begin on a cell boundary; "abc  d" gives 6, as they do not.
int ascii_run_length(std::string_view text) {
  int run = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = byte_at(text, i);
    if (b >= 0x80) {
      if (!is_code_lead(b)) break;
      i += 2;
      continue;
    }
    // Two blanks on a cell boundary are an empty cell of their own.
    if (run % 2 == 0 && b == ' ' && byte_at(text, i + 1) == ' ') break;
    ++run;
    ++i;
  }
  return run;
}

// Expects text from a cell boundary with the codes in front already taken, because the tests below
// read the first byte as content. Text of blanks and codes alone returns early with NO_SPACING.
NextCell next_cell_kind(std::string_view text) {
  NextCell c;
  c.spacing = NO_SPACING;
  const size_t content = text.find_first_not_of(' ');
  bool only_blanks_and_codes = true;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = byte_at(text, i);
    if (is_code_lead(b)) {
      i += 2;
      continue;
    }
    if (b != ' ') {
      only_blanks_and_codes = false;
      break;
    }
    ++i;
  }
  if (content == std::string_view::npos || only_blanks_and_codes) return c;
  const uint8_t first = byte_at(text, 0);
  if (first >= 0xA1) {
    c.kind = CellKind::chinese;
    c.spacing = TIGHT_SPACING;
    return c;
  }
  if (first == ' ' && byte_at(text, 1) == ' ') {
    c.kind = CellKind::blank;
    return c;
  }
  const int run = ascii_run_length(text);
  if (run <= 2) {
    c.kind = CellKind::single_ascii;
    // A blank in the pair, or a single half cell, gives NO_SPACING; build_grid_row reads the
    // spacing to tell this case from two full characters.
    bool blank = run < 2;
    int seen = 0;
    for (size_t i = 0; i < text.size() && seen < run;) {
      const uint8_t b = byte_at(text, i);
      if (is_code_lead(b)) {
        i += 2;
        continue;
      }
      blank = blank || b == ' ';
      ++seen;
      ++i;
    }
    c.run = run;
    c.spacing = blank ? NO_SPACING : TIGHT_SPACING;
    return c;
  }
  c.kind = CellKind::ascii_run;
  // An even run with a blank in front counts one less: " abc" has 4 half cells but is spaced as 3.
  // It still merges the same number of cells, as (3 + 1) / 2 and (4 + 1) / 2 are both 2.
  c.run = first == ' ' && run % 2 == 0 ? run - 1 : run;
  c.spacing = static_cast<uint8_t>(NO_SPACING + std::min(run_spacing(c.run), MAX_RUN_SPACING));
  return c;
}

// Runs of 3, 4, 5 and 6 give 2, -2, 4 and 0, so the result can be negative; it is an offset from
// NO_SPACING.
int run_spacing(int half_cells) {
  return half_cells % 2 != 0 ? half_cells - 1 : half_cells - 6;
}

// Adds exactly n half cells to out, filling up with blanks where the text ends or a Chinese
// character comes, and returns the bytes consumed, codes included. With move_blank the blanks go
// behind the characters: " a" becomes "a ".
int copy_half_cells(std::string& out, std::string_view text, int n, bool move_blank) {
  std::string characters;
  int blanks = 0;
  int copied = 0;
  size_t i = 0;
  while (copied < n && i < text.size()) {
    const uint8_t b = byte_at(text, i);
    if (b >= 0x80) {
      if (!is_code_lead(b) || i + 1 >= text.size()) break;
      characters.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (move_blank && b == ' ') {
      ++blanks;
    } else {
      characters += static_cast<char>(b);
    }
    ++copied;
    ++i;
  }
  blanks += n - copied;
  out += characters;
  out.append(static_cast<size_t>(blanks), ' ');
  return static_cast<int>(i);
}

// Fills the three lines side by side, cell by cell. Each pass places at least one cell, so the
// loop ends even when row_text runs out, and the rest is drawn empty.
GridRow build_grid_row(std::string_view row_text, int cells, bool framed, RowKind kind) {
  const bool first = kind == RowKind::first || kind == RowKind::only;
  const bool last = kind == RowKind::last || kind == RowKind::only;
  GridLine top, text, bottom;
  if (framed) {
    top.put(first ? "\xA9\xA7\xA9\xB0" : "\xA9\xA7\xA9\xC0");    // ┃┌ or ┃├
    bottom.put(last ? "\xA9\xA7\xA9\xB8" : "\xA9\xA7\xA9\xC0");  // ┃└ or ┃├
    text.put(THICK_BAR);
  } else {
    top.put("\xA9\xC4");  // ┠
    bottom.put("\xA9\xC4");
  }

  size_t pos = 0;
  int placed = 0;
  while (placed < cells) {
    while (pos + 1 < row_text.size() && is_code_lead(byte_at(row_text, pos))) {
      text.bytes.append(row_text.substr(pos, 2));
      pos += 2;
    }
    // pos can lie one past the end after a lone high byte was taken as a character, and substr
    // would then throw.
    const std::string_view rest = row_text.substr(std::min(pos, row_text.size()));
    const NextCell cell = next_cell_kind(rest);
    for (GridLine* line : {&top, &text, &bottom}) {
      line->size_code(SEPARATOR_SIZE);
      line->spacing_code(cell.spacing);
    }
    text.put(placed == 0 && !framed ? THICK_BAR : THIN_BAR);
    if (placed > 0) {
      top.put(TOP_TEE);
      bottom.put(BOTTOM_TEE);
    }
    switch (cell.kind) {
      case CellKind::empty_rest: {
        const int remaining = cells - placed;
        for (int i = 0; i < remaining; ++i) {
          top.put(HLINE);
          text.put("  ");
          bottom.put(HLINE);
          if (i + 1 < remaining) {
            top.put(TOP_TEE);
            text.put(THIN_BAR);
            bottom.put(BOTTOM_TEE);
          }
        }
        placed = cells;
        pos = row_text.size();
        break;
      }
      case CellKind::chinese:
        top.put(HLINE);
        bottom.put(HLINE);
        text.size_code(CHARACTER_SIZE);
        text.spacing_code(CHARACTER_SPACING);
        text.bytes.append(rest.substr(0, 2));
        pos += 2;
        ++placed;
        break;
      case CellKind::blank:
        top.put(HLINE);
        bottom.put(HLINE);
        text.put("  ");
        pos += 2;
        ++placed;
        break;
      case CellKind::single_ascii: {
        top.put(HLINE);
        bottom.put(HLINE);
        const bool blank = cell.spacing == NO_SPACING;
        text.size_code(blank ? CHARACTER_SIZE : PAIR_SIZE);
        if (!blank) text.spacing_code(CHARACTER_SPACING);
        pos += static_cast<size_t>(copy_half_cells(text.bytes, rest, 2, blank));
        ++placed;
        break;
      }
      case CellKind::ascii_run: {
        // A long run shares merged cells without bars between them: 5 half cells take 3, unless
        // fewer are left in the row.
        const int merged = std::min((cell.run + 1) / 2, cells - placed);
        // Must equal the spacing that next_cell_kind added, as the last two blanks take it off
        // again: for a run of 5, 0xC3 before and 0xBB here.
        const int k = std::min(run_spacing(cell.run), MAX_RUN_SPACING);
        text.size_code(CHARACTER_SIZE);
        text.spacing_code(NO_SPACING);
        pos += static_cast<size_t>(copy_half_cells(text.bytes, rest, 2 * merged, false));
        // For one merged cell 2 * merged - 4 is negative and would turn into a huge size_t; the
        // test prevents that.
        if (2 * merged - 2 > 2) text.bytes.append(static_cast<size_t>(2 * merged - 4), ' ');
        text.spacing_code(static_cast<uint8_t>(NO_SPACING - k));
        text.put("  ");
        top.put(HLINE, 2 * merged - 1);
        bottom.put(HLINE, 2 * merged - 1);
        placed += merged;
        break;
      }
    }
  }

  if (framed) {
    top.put(first ? "\xA9\xB4\xA9\xA7" : "\xA9\xC8\xA9\xA7");    // ┐┃ or ┤┃
    bottom.put(last ? "\xA9\xBC\xA9\xA7" : "\xA9\xC8\xA9\xA7");  // ┘┃ or ┤┃
  } else {
    top.put("\xA9\xCC");  // ┨
    bottom.put("\xA9\xCC");
  }
  text.size_code(SEPARATOR_SIZE);
  text.spacing_code(NO_SPACING);
  text.put(framed ? "\xA9\xA6\xA9\xA7" : THICK_BAR);  // │┃ or ┃
  // Codes after the last cell still switch their states.
  for (size_t i = pos; i + 1 < row_text.size();) {
    if (is_code_lead(byte_at(row_text, i))) {
      text.bytes.append(row_text.substr(i, 2));
      i += 2;
    } else {
      i += pc::gb_unit_length(byte_at(row_text, i));
    }
  }
  return {std::move(top.bytes), std::move(text.bytes), std::move(bottom.bytes)};
}

// State adds up over calls, so text has to be passed in document order. The stored numbers are
// offsets taken from the code, with 0 for off: 0x95 0x8A sets relief_ to 3.
void AttributeTracker::follow(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size();) {
    const uint8_t lead = byte_at(text, i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const uint8_t x = byte_at(text, i + 1);
    i += 2;
    if (x < 0x80) continue;
    switch (lead) {
      case 0x91:
        typeface_ = x - 0x80;
        break;
      case 0x95:
        if (x >= 0x88 && x <= 0x8E) relief_ = x - 0x87;
        if (x == 0x8F) relief_ = 0;
        if (x >= 0x90 && x <= 0x96) pattern_ = x - 0x8F;
        if (x == 0x97) pattern_ = 0;
        break;
      case 0x94:
        if (x == 0x80 || x == 0x81) hollow_ = x == 0x80;
        if (x == 0x84 || x == 0x85) grey_ = x == 0x84;
        if (x >= 0x8A && x <= 0x8C) rotation_ = x - 0x89;
        if (x == 0x8D) rotation_ = 0;
        if (x == 0x8E || x == 0x8F) slant_ = x - 0x8D;
        if (x == 0x90) slant_ = 0;
        break;
      case 0x88:
        // One 0x88 0xFF ends all open marks at once; the cap bounds how many codes
        // reopen_attributes writes.
        if (x == 0xFE) marks_ = std::min(marks_ + 1, MAX_OPEN_MARKS);
        if (x == 0xFF) marks_ = 0;
        break;
      default:
        break;
    }
  }
}

// Leaves the state as it is, so reopen_attributes can restore it later. 0x88 0xFD comes first even
// when nothing is open.
std::string AttributeTracker::close_attributes() const {
  std::string out = "\x88\xFD";
  if (hollow_) out += "\x94\x81";
  if (rotation_ != 0) out += "\x94\x8D";
  if (grey_) out += "\x94\x85";
  if (slant_ != 0) out += "\x94\x90";
  if (marks_ != 0) out += "\x88\xFF";
  if (relief_ != 0) out += "\x95\x8F";
  if (pattern_ != 0) out += "\x95\x97";
  if (typeface_ != 0) out += "\x91\x80";
  return out;
}

std::string AttributeTracker::reopen_attributes() const {
  std::string out;
  if (hollow_) out += "\x94\x80";
  if (grey_) out += "\x94\x84";
  for (int i = 0; i < marks_; ++i) out += "\x88\xFE";
  if (rotation_ != 0) append_pair(out, 0x94, static_cast<uint8_t>(0x89 + rotation_));
  if (slant_ != 0) append_pair(out, 0x94, static_cast<uint8_t>(0x8D + slant_));
  if (relief_ != 0) append_pair(out, 0x95, static_cast<uint8_t>(0x87 + relief_));
  if (pattern_ != 0) append_pair(out, 0x95, static_cast<uint8_t>(0x8F + pattern_));
  if (typeface_ != 0) append_pair(out, 0x91, static_cast<uint8_t>(0x80 + typeface_));
  return out;
}

// Steps by whole characters, so a match cannot begin at a second byte. Dashes are replaced in
// pairs: of three, the last stays.
std::string gzx_row_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, 4) == "\xA1\xAA\xA1\xAA") {
      out += "----";
      i += 4;
      continue;
    }
    const size_t unit = byte_at(text, i) >= 0x80 && i + 1 < text.size() ? 2 : 1;
    out.append(text.substr(i, unit));
    i += unit;
  }
  return out;
}

}  // namespace gridpaper
