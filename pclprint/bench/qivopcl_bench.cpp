// QIVOPCL on a generated document: pages per second into QIVO.PCL (/F) and
// to LPT1, and the peak memory of the process, which must not grow with the
// number of pages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pclprint/qivopcl.h"
#include "tests/harness/bench_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int LINES_PER_PAGE = 60;  // A4, 24-unit characters, the default gap

// Paragraphs of soft-ended lines in Chinese and Latin, a table every page,
// an underline and a framed span now and then.
void write_document(const fs::path& path, int pages) {
  const std::string soft = "\x8d\n";
  const std::string text = pc::gb("这是一行用来测量打印速度的文字，中文与") + "\x96\x80" +
                           "English words" + "\x96\x8a" + pc::gb("混排在一起。");
  const std::string framed = pc::gb("有") + "\x94\x82" + pc::gb("边框") + "\x94\x83" +
                             pc::gb("和") + "\x94\x93" + pc::gb("下划线") + "\x94\x9a";
  std::ofstream out(path, std::ios::binary);
  for (int page = 0; page < pages; ++page) {
    for (int line = 0; line < LINES_PER_PAGE - 4; ++line) {
      out << (line % 7 == 3 ? framed : text) << (line % 5 == 4 ? "\r\n" : soft);
    }
    out << pc::gb("┌────┬────┐\r\n│  甲    │  乙    │\r\n└────┴────┘\r\n") << "\r\n";
  }
  out << "\x1a";
}

std::string paper_file() {
  std::string line(76, ' ');
  line.replace(2, 2, "#2");
  line.replace(6, 1, "1");
  line.replace(24, 6, "\x1b&l26A");
  const int values[] = {297, 210, 20, 20, 20, 20};
  for (int k = 0; k < 6; ++k) {
    const std::string v = std::to_string(values[k]);
    line.replace(static_cast<size_t>(40 + 6 * k), v.size(), v);
  }
  return line + "\r\n\x1a";
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void print_pages(benchmark::State& state, bool to_file) {
  const int pages = static_cast<int>(state.range(0));
  const fs::path base = fs::temp_directory_path() /
                        ("qivopcl-bench-" + std::to_string(pages) + (to_file ? "f" : "p"));
  fs::create_directories(base / "c");
  fs::create_directories(base / "q");
  write_document(base / "c" / "BIG.TXT", pages);
  std::ofstream(base / "c" / "PAPER.PAR", std::ios::binary) << paper_file();
  std::ofstream(base / "q" / "QIVOPCL.EXE") << "QIVO program QIVOPCL.EXE\r\n";

  for (auto _ : state) {
    pc::MachineConfig config = qivo_bench::machine_config(base);
    if (!to_file) config.variables["QIVO_LPT1"] = (base / "lpt1.out").string();
    pc::Machine machine(config, std::make_shared<pc::DiscardingHostIo>());
    qivopcl::register_qivopcl(machine.programs());
    const pc::ExecResult result = machine.run_first(
        "Q:\\QIVOPCL.EXE", to_file ? "BIG.TXT/F/NP PAPER.PAR" : "BIG.TXT/NP PAPER.PAR");
    if (result.error != 0 || result.exit_code != 0) {
      state.SkipWithError(("QIVOPCL ended with " + std::to_string(result.exit_code)).c_str());
    }
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_KiB"] = static_cast<double>(peak_kib());
  fs::remove_all(base);
}

void BM_PrintToFile(benchmark::State& state) {
  print_pages(state, true);
}
void BM_PrintToPort(benchmark::State& state) {
  print_pages(state, false);
}

// The smaller run first: the peak after it is the baseline the larger run
// must not exceed by more than noise.
BENCHMARK(BM_PrintToFile)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintToPort)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
