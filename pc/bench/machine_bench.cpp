// The machine's main paths, each as the command interpreter runs it: booting
// for one command (in a small directory and below a large parent), DIR of
// many long or 8.3 names, COPY and TYPE of large files, and the console's
// GB2312 to UTF-8 conversion of large writes and of a counter that rewrites
// itself. tools/bench.py sets the same paths beside host tools.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/dos/console.h"
#include "pc/host/hostio.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "pc/shell/command.h"
#include "tests/harness/bench_machine.h"

namespace {

namespace fs = std::filesystem;

// A scratch tree: C: is `c`, the program files are in `q`.
struct Tree {
  explicit Tree(const std::string& name) {
    base = fs::temp_directory_path() / ("qivo-machine-bench-" + name);
    fs::remove_all(base);
    fs::create_directories(base / "c");
    fs::create_directories(base / "q");
    std::ofstream(base / "q" / "COMMAND.COM") << "QIVO program COMMAND.COM\r\n";
  }
  ~Tree() { fs::remove_all(base); }

  void touch_names(const fs::path& dir, int count, bool long_names) const {
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
      std::string name = long_names ? "Long File Name number " + std::to_string(i) + ".txt"
                                    : "F" + std::to_string(10000 + i) + ".TXT";
      std::ofstream(dir / name);
    }
  }

  // Runs one command line in a fresh machine whose current directory is `cwd`.
  int run(const std::string& line, const fs::path& cwd, bool utf8 = false) const {
    pc::MachineConfig config = qivo_bench::machine_config(base);
    config.host_current_directory = cwd.string();
    config.console_utf8 = utf8;
    pc::Machine machine(config, std::make_shared<pc::DiscardingHostIo>());
    pc::register_command(machine.programs());
    return machine.run_first("Q:\\COMMAND.COM", " /C " + line).exit_code;
  }

  fs::path base;
};

void write_gb_text(const fs::path& path, size_t megabytes) {
  const std::string line = pc::gb("中文长文件名的内容，第一行文字。Chinese text 1234567890\r\n");
  std::ofstream out(path, std::ios::binary);
  for (size_t written = 0; written < megabytes << 20; written += line.size()) out << line;
}

void BM_BootForOneCommand(benchmark::State& state) {
  Tree tree("boot");
  for (auto _ : state) benchmark::DoNotOptimize(tree.run("VER", tree.base / "c"));
}
BENCHMARK(BM_BootForOneCommand)->Unit(benchmark::kMicrosecond);

void BM_BootBelowLargeParent(benchmark::State& state) {
  Tree tree("parent");
  tree.touch_names(tree.base / "c", static_cast<int>(state.range(0)), true);
  fs::create_directories(tree.base / "c" / "sub");
  for (auto _ : state) benchmark::DoNotOptimize(tree.run("VER", tree.base / "c" / "sub"));
}
BENCHMARK(BM_BootBelowLargeParent)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_DirCommand(benchmark::State& state) {
  const bool long_names = state.range(1) != 0;
  Tree tree(long_names ? "dir-long" : "dir-short");
  tree.touch_names(tree.base / "c", static_cast<int>(state.range(0)), long_names);
  for (auto _ : state) benchmark::DoNotOptimize(tree.run("DIR > NUL", tree.base / "c"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirCommand)
    ->ArgsProduct({{1250, 2500, 5000}, {1, 0}})
    ->ArgNames({"names", "long"})
    ->Unit(benchmark::kMillisecond);

void BM_CopyCommand(benchmark::State& state) {
  Tree tree("copy");
  const size_t megabytes = static_cast<size_t>(state.range(0));
  std::ofstream(tree.base / "c" / "BIG.BIN", std::ios::binary)
      << std::string(megabytes << 20, '\x5A');
  for (auto _ : state) benchmark::DoNotOptimize(tree.run("COPY BIG.BIN COPY.BIN", tree.base / "c"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (megabytes << 20)));
}
BENCHMARK(BM_CopyCommand)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_TypeCommand(benchmark::State& state) {
  const bool to_console = state.range(1) != 0;
  Tree tree(to_console ? "type-console" : "type-nul");
  const size_t megabytes = static_cast<size_t>(state.range(0));
  write_gb_text(tree.base / "c" / "TEXT.TXT", megabytes);
  const std::string line = to_console ? "TYPE TEXT.TXT" : "TYPE TEXT.TXT > NUL";
  for (auto _ : state) benchmark::DoNotOptimize(tree.run(line, tree.base / "c", to_console));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (megabytes << 20)));
}
BENCHMARK(BM_TypeCommand)
    ->ArgsProduct({{20}, {1, 0}})
    ->ArgNames({"MB", "utf8_console"})
    ->Unit(benchmark::kMillisecond);

void BM_Utf8OfLargeText(benchmark::State& state) {
  const std::string line = pc::gb("中文长文件名的内容，第一行文字。Chinese text 1234567890\r\n");
  std::string text;
  while (text.size() < (1u << 20)) text += line;
  for (auto _ : state) benchmark::DoNotOptimize(pc::utf8(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8OfLargeText)->Unit(benchmark::kMillisecond);

// A progress counter written as a carriage return and a number per record.
void BM_ConsoleCounter(benchmark::State& state) {
  auto host = std::make_shared<pc::DiscardingHostIo>();
  pc::Console console(host, true);
  long record = 0;
  for (auto _ : state) {
    console.write_out("\r");
    console.write_out(std::to_string(++record));
  }
  console.flush();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleCounter);

}  // namespace

BENCHMARK_MAIN();
