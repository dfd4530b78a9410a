#include "exports/table_grid.h"

#include <gtest/gtest.h>

#include "pc/machine/charset.h"

namespace exports {
namespace {

std::vector<std::string> gb_lines(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* line : utf8) out.push_back(pc::gb(line));
  return out;
}

// A cell as "row,column rowspan x colspan: text|text".
std::string described(const GridCell& c) {
  std::string text;
  for (const std::string& l : c.lines) text += (text.empty() ? "" : "|") + pc::utf8(l);
  return std::to_string(c.row) + "," + std::to_string(c.column) + " " +
         std::to_string(c.row_span) + "x" + std::to_string(c.column_span) + ": " + text;
}

struct GridCase {
  const char* name;
  std::vector<std::string> lines;
  bool reads;
  int header_rows;
  std::vector<std::string> cells;
};

class TableGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(TableGridTest, ReadsTheCellsTheLinesDraw) {
  const GridCase& c = GetParam();
  std::optional<TableGrid> grid = read_table_grid(c.lines);
  ASSERT_EQ(grid.has_value(), c.reads);
  if (!grid) return;
  EXPECT_EQ(grid->header_rows, c.header_rows);
  std::vector<std::string> cells;
  for (const GridCell& cell : grid->cells) cells.push_back(described(cell));
  EXPECT_EQ(cells, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableGridTest,
    ::testing::Values(
        GridCase{"DataLinesAreRowsAndTheHeaderIsOne",
                 gb_lines({"┌──┬──┐", "│名称│数量│", "│    │单位│", "├──┼──┤", "│纸  │500 │",
                           "│笔  │20  │", "└──┴──┘"}),
                 true,
                 1,
                 {"0,0 1x1: 名称", "0,1 1x1: 数量|单位", "1,0 1x1: 纸", "1,1 1x1: 500",
                  "2,0 1x1: 笔", "2,1 1x1: 20"}},
        GridCase{"AMissingStrokeSpansColumns",
                 gb_lines({"┌──┬──┐", "│合计      │", "├──┼──┤", "│甲  │乙  │", "└──┴──┘"}),
                 true,
                 1,
                 {"0,0 1x2: 合计", "1,0 1x1: 甲", "1,1 1x1: 乙"}},
        GridCase{"AGapInAPartialRuleSpansRows",
                 gb_lines({"┌──┬──┐", "│类  │甲  │", "│    ├──┤", "│    │乙  │", "└──┴──┘"}),
                 true,
                 0,
                 {"0,0 2x1: 类", "0,1 1x1: 甲", "1,1 1x1: 乙"}},
        GridCase{"APartialRuleUnderAHeader",
                 gb_lines({"┌──┬──┐", "│一  │二  │", "├──┼──┤", "│类  │甲  │", "│    ├──┤",
                           "│    │乙  │", "└──┴──┘"}),
                 true,
                 1,
                 {"0,0 1x1: 一", "0,1 1x1: 二", "1,0 2x1: 类", "1,1 1x1: 甲", "2,1 1x1: 乙"}},
        GridCase{"TextOutsideTheFrameIsNoTable",
                 gb_lines({"┌──┬──┐", "│甲  │乙  │注", "└──┴──┘"}), false, 0, {}},
        GridCase{"AnOpenBottomIsNoTable",
                 gb_lines({"┌──┬──┐", "│甲  │乙  │", "│丙  │丁  │"}), false, 0, {}},
        GridCase{"ACellThatIsNoRectangleIsNoTable",
                 gb_lines({"┌──┬──┬──┐", "│甲  │乙        │", "├──┘    ┌──┤", "│丙      │丁  │",
                           "└──┴──┴──┘"}),
                 false,
                 0,
                 {}}),
    [](const ::testing::TestParamInfo<GridCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace exports
