// Looking up files in a directory of many host names that are no DOS names,
// as DIR and COPY *.* do: every lookup needs the directory's aliases.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/dos/dos.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"

namespace {

struct BigDirectory {
  explicit BigDirectory(int files) {
    root = std::filesystem::temp_directory_path() / ("qivo-bench-" + std::to_string(files));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (int i = 0; i < files; ++i)
      std::ofstream(root / ("long file name number " + std::to_string(i) + ".text")) << "x";
    pc::MachineConfig config;
    pc::DriveMapping c;
    c.letter = 'C';
    c.host_root = root.string();
    config.drives.push_back(c);
    config.variables["QIVO_CLOCK"] = "virtual";
    config.variables["QIVO_DISPLAY"] = "none";
    machine = std::make_unique<pc::Machine>(config, std::make_shared<pc::MemoryHostIo>());
  }
  ~BigDirectory() {
    machine.reset();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::unique_ptr<pc::Machine> machine;
};

void BM_FindAllInBigDirectory(benchmark::State& state) {
  BigDirectory dir(static_cast<int>(state.range(0)));
  pc::Dos& dos = dir.machine->dos();
  for (auto _ : state) {
    pc::FindData f;
    int n = 0;
    for (uint16_t e = dos.find_first("C:\\*.*", 0, f); e == 0; e = dos.find_next(f)) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FindAllInBigDirectory)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_OpenEveryAliasedFile(benchmark::State& state) {
  BigDirectory dir(static_cast<int>(state.range(0)));
  pc::Dos& dos = dir.machine->dos();
  std::vector<std::string> names;
  pc::FindData f;
  for (uint16_t e = dos.find_first("C:\\*.*", 0, f); e == 0; e = dos.find_next(f))
    names.push_back("C:\\" + f.name);
  for (auto _ : state) {
    for (const auto& name : names) {
      auto h = dos.open(name, pc::OpenMode::read);
      if (h.ok()) dos.close(h.value);
    }
  }
}
BENCHMARK(BM_OpenEveryAliasedFile)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
