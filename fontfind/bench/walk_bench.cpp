// The drive walk, as the user waits for it: a generated tree of many
// directories with a few libraries, and the host's whole file system as
// the default C: (the walk goes two levels deep, so the host's size below
// that does not count).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/console.h"
#include "fontfind/search.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"

namespace {

std::unique_ptr<pc::Machine> machine_on(const std::string& host_root) {
  pc::MachineConfig config;
  pc::DriveMapping c;
  c.letter = 'C';
  c.host_root = host_root;
  config.drives.push_back(c);
  config.variables["QIVO_CLOCK"] = "virtual";
  config.variables["QIVO_DISPLAY"] = "none";
  return std::make_unique<pc::Machine>(config, std::make_shared<pc::MemoryHostIo>());
}

struct Tree {
  // `wide` directories at each of three levels, ten files in each of the
  // first two levels, one of them a library.
  explicit Tree(int wide) {
    root = std::filesystem::temp_directory_path() / ("qivo-walk-" + std::to_string(wide));
    std::filesystem::remove_all(root);
    for (int a = 0; a < wide; ++a)
      for (int b = 0; b < wide; ++b) {
        auto dir = root / ("D" + std::to_string(a)) / ("S" + std::to_string(b));
        std::filesystem::create_directories(dir / "DEEP");
        for (int f = 0; f < 10; ++f) std::ofstream(dir / ("F" + std::to_string(f) + ".TXT")) << "x";
        std::ofstream(dir / "HZK16") << "x";
        std::ofstream(dir / "DEEP" / "HZK16") << "x";
      }
  }
  ~Tree() { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

void walk(benchmark::State& state, const std::string& host_root) {
  std::unique_ptr<pc::Machine> machine = machine_on(host_root);
  int found = 0;
  for (auto _ : state) {
    qivo::Console console(*machine);
    console.box_buffer.assign(4000, 0);
    console.draw_box(7, 9, 66, 13);
    fontfind::FontSearch search(*machine, console);
    search.walk_all_drives();
    found = search.total_files();
  }
  state.counters["libraries"] = found;
}

void BM_WalkGeneratedTree(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  walk(state, tree.root.string());
}
BENCHMARK(BM_WalkGeneratedTree)->Arg(10)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_WalkHostRoot(benchmark::State& state) {
  walk(state, "/");
}
BENCHMARK(BM_WalkHostRoot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
