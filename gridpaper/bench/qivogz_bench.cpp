// QIVOGZ on a long document: source lines per second, and the peak memory
// of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gridpaper/qivogz.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "tests/harness/bench_machine.h"

namespace {

namespace fs = std::filesystem;

using pc::DiscardingHostIo;

// Paragraphs of Chinese with some Latin words, soft line ends inside them.
void write_document(const fs::path& path, long lines) {
  // In GB2312 a Chinese character takes two bytes, so the 10 bytes taken below are five whole
  // characters and none is cut.
  const std::string chinese = pc::gb("床前明月光疑是地上霜举头望明月低头思故乡");
  std::ofstream out(path, std::ios::binary);
  for (long i = 0; i < lines; ++i) {
    out << chinese << " moon light " << chinese.substr(0, 10);
    out << (i % 5 == 4 ? "\r\n" : "\x8D\x8A");
  }
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux gives this in KiB, as the peak over the whole life of the process; a run with 30000
  // lines after one with 3000 thus cannot report less than it.
  return usage.ru_maxrss;
}

void BM_ManuscriptPaper(benchmark::State& state) {
  const long lines = state.range(0);
  const fs::path base = fs::temp_directory_path() / ("qivogz-bench-" + std::to_string(lines));
  fs::create_directories(base / "c");
  fs::create_directories(base / "q");
  write_document(base / "c" / "LONG.TXT", lines);
  std::ofstream(base / "q" / "QIVOGZ.EXE") << "QIVO program QIVOGZ.EXE\r\n";

  // A new machine for each pass; building it is part of the measured time.
  for (auto _ : state) {
    pc::MachineConfig config = qivo_bench::machine_config(base);
    pc::Machine machine(config, std::make_shared<DiscardingHostIo>());
    gridpaper::register_qivogz(machine.programs());
    const pc::ExecResult result = machine.run_first("Q:\\QIVOGZ.EXE", "LONG.TXT");
    if (result.error != 0 || result.exit_code != 0) {
      state.SkipWithError(("QIVOGZ ended with " + std::to_string(result.exit_code)).c_str());
    }
  }
  // The library multiplies the count by the passes and divides by the time: 3000 lines, 10 passes
  // and 2 seconds give 15000.
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_KiB"] = static_cast<double>(peak_kib());
  fs::remove_all(base);
}

BENCHMARK(BM_ManuscriptPaper)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
