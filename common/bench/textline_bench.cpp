// The per-line work of a table converter, on the rows of a generated table:
// reading lines from a buffer, cleaning them, classifying them and walking
// their cells. Bytes per second of table text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "common/detail/line_reader.h"
#include "common/tableline.h"
#include "common/textline.h"
#include "pc/machine/charset.h"

namespace {

// A data row as TBLDBF's benchmark writes them (number, name, department,
// amount, date), without its line end.
std::string table_row(int i) {
  const std::string bar = pc::gb("│");
  char number[16];
  std::snprintf(number, sizeof number, " %06d ", i);
  return bar + number + bar + " " + pc::gb("张三") + "   " + bar + " " + pc::gb("技术部") + "   " +
         bar + "  1234.50 " + bar + " 19950101  " + bar;
}

std::string table_text(int rows) {
  std::string text;
  for (int i = 0; i < rows; ++i) text += table_row(i) + "\r\n";
  return text;
}

constexpr int ROWS = 10000;

void BM_ReadTableLines(benchmark::State& state) {
  const std::string text = table_text(ROWS);
  char line[qivo::LINE_BUFFER_SIZE];
  for (auto _ : state) {
    qivo::detail::MemorySource source(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    while (qivo::detail::read_line(line, source, qivo::detail::LineEnds::table) >= 0) {
      benchmark::DoNotOptimize(line);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTableLines);

// The same source handing out one byte per call, as the reader once took
// every byte.
class ByteAtATime {
 public:
  explicit ByteAtATime(const std::string& text)
      : inner_(reinterpret_cast<const uint8_t*>(text.data()), text.size()) {}
  int get() { return inner_.get(); }
  bool can_step_back() const { return true; }
  bool unread(int n) { return inner_.unread(n); }
  bool failed() const { return false; }

 private:
  qivo::detail::MemorySource inner_;
};

void BM_ReadTableLinesByteByByte(benchmark::State& state) {
  const std::string text = table_text(ROWS);
  char line[qivo::LINE_BUFFER_SIZE];
  for (auto _ : state) {
    ByteAtATime source(text);
    while (qivo::detail::read_line(line, source, qivo::detail::LineEnds::table) >= 0) {
      benchmark::DoNotOptimize(line);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadTableLinesByteByByte);

void BM_CleanTableText(benchmark::State& state) {
  const std::string row = table_row(1);
  char line[qivo::LINE_BUFFER_SIZE];
  for (auto _ : state) {
    std::memcpy(line, row.c_str(), row.size() + 1);
    benchmark::DoNotOptimize(qivo::clean_table_text(line));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_CleanTableText);

// The same cleaning as the two passes it replaces.
void BM_NormalizeThenStrip(benchmark::State& state) {
  const std::string row = table_row(1);
  char line[qivo::LINE_BUFFER_SIZE];
  for (auto _ : state) {
    std::memcpy(line, row.c_str(), row.size() + 1);
    qivo::normalize_gb_blanks(line);
    benchmark::DoNotOptimize(qivo::strip_control_codes(line, line, false));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_NormalizeThenStrip);

void BM_ClassifyTableLine(benchmark::State& state) {
  const std::string row = table_row(1);
  int columns = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qivo::classify_table_line(row.c_str(), columns));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_ClassifyTableLine);

void BM_WalkCells(benchmark::State& state) {
  const std::string row = table_row(1);
  for (auto _ : state) {
    const char* at = row.c_str();
    int width = 0;
    for (int start; (start = qivo::next_cell(at, width, qivo::CELL_LOOSE)) > 0;) {
      at += start - 1 + width;
      benchmark::DoNotOptimize(width);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_WalkCells);

}  // namespace

BENCHMARK_MAIN();
