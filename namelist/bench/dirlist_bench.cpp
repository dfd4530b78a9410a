// DIRLIST /S over a wide and deep tree: directories per second. The walk
// keeps its stack from one directory to the next, so the time grows with
// the tree, not with its square.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "namelist/namelist.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"
#include "tests/harness/bench_machine.h"

namespace {

namespace fs = std::filesystem;

using pc::DiscardingHostIo;

// `width` directories on each of three levels below the root, a file in each.
long make_tree(const fs::path& root, int width) {
  long count = 0;
  for (int a = 0; a < width; ++a) {
    for (int b = 0; b < width; ++b) {
      for (int c = 0; c < width; ++c) {
        const fs::path dir = root / ("A" + std::to_string(a)) / ("B" + std::to_string(b)) /
                             ("C" + std::to_string(c));
        fs::create_directories(dir);
        std::ofstream(dir / "X.BAK") << "x";
        ++count;
      }
    }
  }
  return count + width + static_cast<long>(width) * width;
}

void BM_DirlistTree(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const fs::path base = fs::temp_directory_path() / ("dirlist-bench-" + std::to_string(width));
  fs::remove_all(base);
  const long directories = make_tree(base / "c" / "TREE", width);
  fs::create_directories(base / "q");
  std::ofstream(base / "q" / "DIRLIST.EXE") << "QIVO program DIRLIST.EXE\r\n";

  for (auto _ : state) {
    pc::MachineConfig config = qivo_bench::machine_config(base);
    pc::Machine machine(config, std::make_shared<DiscardingHostIo>());
    namelist::register_namelist(machine.programs());
    const pc::ExecResult result = machine.run_first("Q:\\DIRLIST.EXE", "C:\\TREE\\*.BAK /S");
    if (result.error != 0 || result.exit_code != 0) state.SkipWithError("DIRLIST failed");
  }
  state.counters["dirs_per_s"] = benchmark::Counter(static_cast<double>(directories),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(base);
}

BENCHMARK(BM_DirlistTree)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
