// TBLDBF on a generated table of many rows: rows per second, and the peak
// memory of the process, which must not grow with the number of rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "tabledbf/tbldbf.h"
#include "tests/harness/bench_machine.h"

namespace {

namespace fs = std::filesystem;

using pc::DiscardingHostIo;

// A table of `rows` records: number, name, department, amount and date.
void write_table(const fs::path& path, long rows) {
  const std::string bar = pc::gb("│");
  const std::string line = pc::gb("─");
  const int widths[] = {8, 8, 10, 10, 10};
  const auto rule = [&](std::string_view left, std::string_view cross, std::string_view right) {
    std::string r(left);
    for (int i = 0; i < 5; ++i) {
      if (i > 0) r += cross;
      for (int k = 0; k < widths[i] / 2; ++k) r += line;
    }
    return r + std::string(right) + "\r\n";
  };
  std::ofstream out(path, std::ios::binary);
  out << rule(pc::gb("┌"), pc::gb("┬"), pc::gb("┐"));
  out << bar << pc::gb(" 编号   ") << bar << pc::gb(" 姓名   ") << bar << pc::gb(" 部门     ")
      << bar << pc::gb(" 金额     ") << bar << pc::gb(" 日期     ") << bar << "\r\n";
  out << rule(pc::gb("├"), pc::gb("┼"), pc::gb("┤"));
  const std::string name = pc::gb("张三");
  const std::string department = pc::gb("技术部");
  char cells[128];
  for (long i = 0; i < rows; ++i) {
    std::snprintf(cells, sizeof cells, " %06ld ", i % 1000000);
    out << bar << cells << bar << " " << name << "   " << bar << " " << department << "   " << bar;
    std::snprintf(cells, sizeof cells, "%9.2f ", static_cast<double>(i % 10000) / 4.0);
    out << cells << bar << " 1995" << (i % 9 + 1) << "1" << (i % 3) << "  " << bar << "\r\n";
  }
  out << rule(pc::gb("└"), pc::gb("┴"), pc::gb("┘"));
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ConvertTable(benchmark::State& state) {
  const long rows = state.range(0);
  const fs::path base = fs::temp_directory_path() / ("tbldbf-bench-" + std::to_string(rows));
  fs::create_directories(base / "c");
  fs::create_directories(base / "q");
  write_table(base / "c" / "BIG.TXT", rows);
  std::ofstream(base / "q" / "TBLDBF.EXE") << "QIVO program TBLDBF.EXE\r\n";

  for (auto _ : state) {
    pc::MachineConfig config = qivo_bench::machine_config(base);
    pc::Machine machine(config, std::make_shared<DiscardingHostIo>());
    tbldbf::register_tbldbf(machine.programs());
    const pc::ExecResult result = machine.run_first("Q:\\TBLDBF.EXE", "BIG.TXT BIG/D");
    if (result.error != 0 || result.exit_code != 0) {
      state.SkipWithError(("TBLDBF ended with " + std::to_string(result.exit_code)).c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_KiB"] = static_cast<double>(peak_kib());
  fs::remove_all(base);
}

// The smaller run first: the peak after it is the baseline the larger run
// must not exceed by more than noise.
BENCHMARK(BM_ConvertTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
