#include "exports/table_grid.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string_view>

#include "common/tableline.h"

namespace exports {
namespace {

constexpr int NOT_TABLE = -1;
constexpr int UNIT = 2;  // bytes of a table-line character

// Second byte of the table-line character at each unit start, NOT_TABLE
// elsewhere.
std::vector<int> table_chars_of(std::string_view line) {
  std::vector<int> at(line.size(), NOT_TABLE);
  for (size_t i = 0; i < line.size();) {
    const auto lead = static_cast<uint8_t>(line[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 < line.size()) {
      const auto second = static_cast<uint8_t>(line[i + 1]);
      if (lead == qivo::TABLE_LINE_LEAD && qivo::is_table_line_second(second)) at[i] = second;
    }
    i += 2;
  }
  return at;
}

bool is_vertical(int second) {
  return second != NOT_TABLE &&
         (qivo::table_line_arm(static_cast<uint8_t>(second), qivo::ARM_UP) ||
          qivo::table_line_arm(static_cast<uint8_t>(second), qivo::ARM_DOWN));
}

bool is_horizontal(int second) {
  return second != NOT_TABLE &&
         qivo::table_line_arm(static_cast<uint8_t>(second), qivo::ARM_LEFT) &&
         qivo::table_line_arm(static_cast<uint8_t>(second), qivo::ARM_RIGHT);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

class UnionFind {
 public:
  explicit UnionFind(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  size_t find(size_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void join(size_t a, size_t b) { parent_[find(a)] = find(b); }

 private:
  std::vector<size_t> parent_;
};

enum class LineClass { content, partial_rule, full_rule };

struct Layout {
  std::vector<std::string_view> lines;
  std::vector<std::vector<int>> chars;
  std::vector<int> bounds;  // positions of the vertical strokes, ascending
  // unit (line, interval): true when it is a piece of rule
  std::vector<std::vector<bool>> rule;
  std::vector<LineClass> classes;

  int intervals() const { return static_cast<int>(bounds.size()) - 1; }
  int char_at(size_t line, int position) const {
    return position < static_cast<int>(chars[line].size()) ? chars[line][position] : NOT_TABLE;
  }
  std::string_view piece(size_t line, int from, int to) const {
    const std::string_view l = lines[line];
    if (from >= static_cast<int>(l.size())) return {};
    return l.substr(from, std::min<size_t>(to, l.size()) - from);
  }
};

bool is_rule_piece(const Layout& layout, size_t line, int from, int to) {
  bool any = false;
  for (int p = from; p < to; p += UNIT) {
    const int c = layout.char_at(line, p);
    if (!is_horizontal(c)) return false;
    any = true;
  }
  return any;
}

bool build_layout(const std::vector<std::string>& source, Layout& layout) {
  std::set<int> bounds;
  for (const std::string& line : source) {
    layout.lines.push_back(line);
    layout.chars.push_back(table_chars_of(line));
    const std::vector<int>& at = layout.chars.back();
    for (size_t p = 0; p < at.size(); ++p) {
      if (is_vertical(at[p])) bounds.insert(static_cast<int>(p));
    }
  }
  layout.bounds.assign(bounds.begin(), bounds.end());
  if (layout.bounds.size() < 2) return false;
  for (size_t k = 1; k < layout.bounds.size(); ++k) {
    if (layout.bounds[k] - layout.bounds[k - 1] < UNIT) return false;  // strokes that overlap
  }
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    // Nothing but blanks may stand outside the outer strokes.
    if (!trimmed(layout.piece(i, 0, layout.bounds.front())).empty() ||
        !trimmed(layout.piece(i, layout.bounds.back() + UNIT, 1 << 20)).empty()) {
      return false;
    }
    std::vector<bool> rule;
    int rules = 0;
    for (int j = 0; j < layout.intervals(); ++j) {
      rule.push_back(is_rule_piece(layout, i, layout.bounds[j] + UNIT, layout.bounds[j + 1]));
      rules += rule.back();
    }
    layout.rule.push_back(rule);
    layout.classes.push_back(rules == 0                    ? LineClass::content
                             : rules == layout.intervals() ? LineClass::full_rule
                                                           : LineClass::partial_rule);
  }
  return layout.classes.front() == LineClass::full_rule &&
         layout.classes.back() == LineClass::full_rule;
}

struct Group {
  size_t top = SIZE_MAX, bottom = 0;
  int left = 1 << 20, right = -1;
  size_t units = 0;
};

}  // namespace

std::optional<TableGrid> read_table_grid(const std::vector<std::string>& source) {
  Layout layout;
  if (source.size() < 3 || !build_layout(source, layout)) return std::nullopt;
  const size_t line_count = layout.lines.size();
  const int n = layout.intervals();
  auto unit = [n](size_t line, int j) { return line * n + j; };
  auto is_cell = [&](size_t line, int j) {
    return layout.classes[line] != LineClass::full_rule && !layout.rule[line][j];
  };

  // The header: the lines above the first full rule, when more rows follow.
  size_t first_rule = 1;
  while (first_rule < line_count && layout.classes[first_rule] != LineClass::full_rule)
    ++first_rule;
  const bool has_header = first_rule + 1 < line_count;
  auto in_header = [&](size_t line) { return has_header && line < first_rule; };

  UnionFind groups(line_count * n);
  for (size_t i = 1; i + 1 < line_count; ++i) {
    for (int j = 0; j < n; ++j) {
      if (!is_cell(i, j)) continue;
      if (j > 0 && is_cell(i, j - 1) && !is_vertical(layout.char_at(i, layout.bounds[j]))) {
        groups.join(unit(i, j - 1), unit(i, j));
      }
      const size_t below = i + 1;
      if (below + 1 >= line_count || !is_cell(below, j)) continue;
      // Two text lines are two rows, as TBLDBF reads them, except in the
      // header; a gap in a partial rule joins the cells above and below it.
      const bool both_text =
          layout.classes[i] == LineClass::content && layout.classes[below] == LineClass::content;
      if (!both_text || in_header(i)) groups.join(unit(i, j), unit(below, j));
    }
  }

  std::map<size_t, Group> found;
  for (size_t i = 1; i + 1 < line_count; ++i) {
    for (int j = 0; j < n; ++j) {
      if (!is_cell(i, j)) continue;
      Group& g = found[groups.find(unit(i, j))];
      g.top = std::min(g.top, i);
      g.bottom = std::max(g.bottom, i);
      g.left = std::min(g.left, j);
      g.right = std::max(g.right, j);
      ++g.units;
    }
  }

  // Rows: the header is one, every other text line one.
  auto row_key = [&](size_t line) { return in_header(line) ? size_t{1} : line; };
  std::set<size_t> keys;
  for (size_t i = 1; i + 1 < line_count; ++i) {
    if (layout.classes[i] == LineClass::content) keys.insert(row_key(i));
  }
  const std::vector<size_t> rows(keys.begin(), keys.end());
  auto row_of = [&](size_t key) {
    return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), key) - rows.begin());
  };

  TableGrid grid;
  grid.rows = static_cast<int>(rows.size());
  grid.columns = n;
  grid.header_rows = has_header ? 1 : 0;
  for (const auto& [root, g] : found) {
    (void)root;
    const size_t box = (g.bottom - g.top + 1) * static_cast<size_t>(g.right - g.left + 1);
    if (box != g.units) return std::nullopt;  // not a rectangle
    std::set<size_t> own;
    for (size_t i = g.top; i <= g.bottom; ++i) {
      if (layout.classes[i] == LineClass::content) own.insert(row_key(i));
    }
    if (own.empty()) return std::nullopt;  // text in a rule and nowhere else
    GridCell cell;
    cell.row = row_of(*own.begin());
    cell.row_span = row_of(*own.rbegin()) - cell.row + 1;
    if (cell.row_span != static_cast<int>(own.size())) return std::nullopt;
    cell.column = g.left;
    cell.column_span = g.right - g.left + 1;
    for (size_t i = g.top; i <= g.bottom; ++i) {
      const std::string_view text =
          trimmed(layout.piece(i, layout.bounds[g.left] + UNIT, layout.bounds[g.right + 1]));
      if (!text.empty()) cell.lines.emplace_back(text);
    }
    grid.cells.push_back(std::move(cell));
  }
  std::sort(grid.cells.begin(), grid.cells.end(), [](const GridCell& a, const GridCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return grid;
}

}  // namespace exports
