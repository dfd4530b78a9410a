// Any bytes as a document line: the grid text, its cells, and the rows built
// from it must stay inside their bounds and keep the grid's shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gridpaper/grid_text.h"

namespace {

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 2)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int cells = 12 + data[0] % 25;
  std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  line = line.substr(0, line.find('\0')).substr(0, 1497);

  const gridpaper::GridText grid = gridpaper::to_grid_text(line);
  for (const bool drop : {false, true}) {
    const gridpaper::Cells c = gridpaper::cells_of(grid.text, drop);
    for (int n = 0; n <= c.count + 1; n += 1 + c.count / 8) {
      const int bytes = gridpaper::cell_bytes(c.text, n);
      if (bytes < 0 || static_cast<size_t>(bytes) > c.text.size()) std::abort();
    }
    for (const auto kind :
         {gridpaper::RowKind::first, gridpaper::RowKind::middle, gridpaper::RowKind::last}) {
      const gridpaper::GridRow row = gridpaper::build_grid_row(c.text, cells, drop, kind);
      // Every junction above has its junction below.
      if (count_of(row.top, "\xA9\xD0") != count_of(row.bottom, "\xA9\xD8")) std::abort();
    }
  }
  gridpaper::AttributeTracker tracker;
  tracker.follow(grid.text);
  (void)tracker.close_attributes();
  (void)tracker.reopen_attributes();
  (void)gridpaper::gzx_row_text(grid.text);
  return 0;
}
