// QIVOFC on two large GB2312 texts with 1 % of the characters changed, run
// through to the end with a key script, beside wdiff on the same texts split
// one character per word. Each run is a child process of its own, so that
// its peak memory is its own: QIVOFC's must not grow with the files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/detail/line_reader.h"
#include "common/textline.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"
#include "tests/harness/bench_machine.h"
#include "textcmp/compare_engine.h"
#include "textcmp/qivofc.h"

namespace {

namespace fs = std::filesystem;

using pc::DiscardingHostIo;

// Characters of GB2312 rows 16 to 55 in lines of 36, and the same text with
// one character in a hundred replaced; written as they are made. With
// `one_per_word`, every character stands alone between blanks, as a word.
void write_texts(const fs::path& a_path, const fs::path& b_path, long bytes, bool one_per_word) {
  std::ofstream a(a_path, std::ios::binary), b(b_path, std::ios::binary);
  std::mt19937 rng(1995);
  std::uniform_int_distribution<int> row(0xB0, 0xD7), cell(0xA1, 0xFE), change(0, 99);
  long written = 0;
  int column = 0;
  while (written < bytes) {
    const char ch[2] = {static_cast<char>(row(rng)), static_cast<char>(cell(rng))};
    a.write(ch, 2);
    if (change(rng) == 0) {
      const char other[2] = {static_cast<char>(row(rng)), static_cast<char>(cell(rng))};
      b.write(other, 2);
    } else {
      b.write(ch, 2);
    }
    written += 2;
    if (one_per_word) {
      a.put(' ');
      b.put(' ');
    }
    if (++column == 36) {
      a.write("\r\n", 2);
      b.write("\r\n", 2);
      column = 0;
    }
  }
}

struct ChildRun {
  bool ok = false;
  long peak_kib = 0;
};

// Runs `body` in a child process; its exit status 0 means success.
template <class Body>
ChildRun in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  rusage usage{};
  ChildRun run;
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peak_kib = usage.ru_maxrss;
  }
  return run;
}

int run_qivofc(const fs::path& base) {
  pc::MachineConfig config = qivo_bench::machine_config(base);
  // A key for every page pause, Enter at the end.
  config.variables["QIVO_KEYS"] = "{Enter 200000}";
  pc::Machine machine(config, std::make_shared<DiscardingHostIo>());
  textcmp::register_qivofc(machine.programs());
  const pc::ExecResult r = machine.run_first("Q:\\QIVOFC.EXE", "A.TXT B.TXT");
  return r.error == 0 && r.exit_code == 0 ? 0 : 1;
}

fs::path prepare(const std::string& name, long bytes, bool one_per_word) {
  const fs::path base = fs::temp_directory_path() / ("qivofc-bench-" + name);
  fs::create_directories(base / "c");
  fs::create_directories(base / "q");
  write_texts(base / "c" / "A.TXT", base / "c" / "B.TXT", bytes, one_per_word);
  std::ofstream(base / "q" / "QIVOFC.EXE") << "QIVO program QIVOFC.EXE\r\n";
  return base;
}

void report(benchmark::State& state, long bytes, long peak_kib) {
  state.SetBytesProcessed(state.iterations() * bytes * 2);
  state.counters["peak_KiB"] = static_cast<double>(peak_kib);
}

void BM_Qivofc(benchmark::State& state) {
  const long bytes = state.range(0) << 20;
  const fs::path base = prepare("fc-" + std::to_string(state.range(0)), bytes, false);
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = in_child([&base] { return run_qivofc(base); });
    if (!run.ok) state.SkipWithError("QIVOFC did not run to the end");
    peak = run.peak_kib;
  }
  report(state, bytes, peak);
  fs::remove_all(base);
}

void BM_Wdiff(benchmark::State& state) {
  const long bytes = state.range(0) << 20;
  const fs::path base = prepare("wdiff-" + std::to_string(state.range(0)), bytes, true);
  const std::string a = (base / "c" / "A.TXT").string(), b = (base / "c" / "B.TXT").string();
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = in_child([&a, &b] {
      if (std::freopen("/dev/null", "w", stdout) == nullptr) return 127;
      ::execlp("wdiff", "wdiff", "-3", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    // wdiff exits with 1 when the texts differ, as they do.
    peak = run.peak_kib;
    if (peak == 0) state.SkipWithError("wdiff is not installed (apt-get install wdiff)");
  }
  report(state, bytes, peak);
  fs::remove_all(base);
}

// The engine alone, from memory and without a screen: what the comparison
// itself costs beside the display through the BIOS.
class MemoryText : public textcmp::LineSource {
 public:
  explicit MemoryText(std::string text) : text_(std::move(text)) {}
  bool read_line(char* buffer) override {
    if (qivo::detail::read_line(buffer, *this, qivo::detail::LineEnds::document) < 0) return false;
    qivo::expand_tabs(buffer, qivo::LINE_EXPANDED_MAX);
    qivo::normalize_gb_blanks(buffer);
    return true;
  }
  int get() { return pos_ < text_.size() ? static_cast<uint8_t>(text_[pos_++]) : -1; }
  bool unread(int n) {
    pos_ -= static_cast<size_t>(n);
    return true;
  }
  bool can_step_back() const { return true; }
  bool failed() const { return false; }

 private:
  std::string text_;
  size_t pos_ = 0;
};

class NoView : public textcmp::CompareView {
 public:
  void show_step(textcmp::StepKind, const uint8_t*, const uint8_t*) override {}
  void passed(int, const uint8_t*, const uint8_t*, bool) override {}
  void text1_moved(long, long) override {}
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_EngineOnly(benchmark::State& state) {
  const long bytes = state.range(0) << 20;
  const fs::path base = prepare("engine-" + std::to_string(state.range(0)), bytes, false);
  const std::string a = slurp(base / "c" / "A.TXT"), b = slurp(base / "c" / "B.TXT");
  constexpr int HALF = 31366;  // as QIVOFC takes it in a machine with free memory
  for (auto _ : state) {
    MemoryText t1(a), t2(b);
    NoView view;
    textcmp::CompareOptions options;
    options.step = textcmp::step_for(options.step, HALF);
    textcmp::Comparer comparer(t1, t2, view, options, HALF);
    benchmark::DoNotOptimize(comparer.compare_texts());
  }
  state.SetBytesProcessed(state.iterations() * bytes * 2);
  fs::remove_all(base);
}

// Sizes in MiB of each text.
BENCHMARK(BM_Qivofc)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EngineOnly)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Wdiff)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
