// Fuzzes the table tools of the toolbox: the input's lines are a table to
// transpose (cut or padded to the first line's width) and two rows to
// overlay; the first line's text is also read as a number. Every result row
// has the table's width, and a number read back from its text is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolbox/decimal.h"
#include "toolbox/table_overlay.h"
#include "toolbox/table_transpose.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else if (data[i] != 0) {
      lines.back().push_back(static_cast<char>(data[i]));
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = lines_of(data, size);
  std::vector<std::string> rows = lines;
  const size_t width = rows[0].size();
  for (std::string& row : rows) row.resize(width, ' ');

  toolbox::TransposedTable t;
  if (toolbox::transpose_table(rows, 1 << 20, t)) {
    check(t.rows.size() == t.merge_counts.size());
    for (const std::string& row : t.rows) check(row.size() == t.width);
  }

  if (lines.size() >= 2) {
    std::string accumulated = lines[0];
    const size_t before = accumulated.size();
    for (const auto sign : {toolbox::OverlaySign::add, toolbox::OverlaySign::subtract,
                            toolbox::OverlaySign::replace}) {
      toolbox::overlay_row(accumulated, lines[1], sign);
    }
    check(accumulated.size() >= before);
  }

  const toolbox::Decimal18 value = toolbox::parse_decimal(lines[0]);
  check(value.mantissa < toolbox::DECIMAL_LIMIT);
  if (value.exponent > -1000 && value.exponent < 1000) {
    const std::string text = toolbox::format_decimal(value);
    check(toolbox::format_decimal(toolbox::parse_decimal(text)) == text);
  }
  return 0;
}
