// QIVOLT 8 turning a square one-plane PCX a quarter left and right, and
// netpbm's pamflip -r90 on the same picture as PBM, in the same run. The
// peak memory of the process must not grow with the image: the rotation
// holds one strip buffer of 52 224 bytes whatever the size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/pcx.h"
#include "pc/host/hostio.h"
#include "pc/machine/config.h"
#include "pc/machine/machine.h"
#include "tests/harness/bench_machine.h"
#include "toolbox/qivolt.h"

namespace {

namespace fs = std::filesystem;

using pc::DiscardingHostIo;

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A picture of text-like marks: short runs of black on white, as scanned
// pages are, so the coding has runs and single bytes alike.
bool pixel(int x, int y) {
  const uint32_t h =
      static_cast<uint32_t>(x / 3) * 2654435761u ^ static_cast<uint32_t>(y / 5) * 40503u;
  return (h >> 13) % 7 == 0 || (y % 40 < 2 && x % 400 < 300);
}

struct Images {
  fs::path base;
  std::string pcx;  // the source's bytes
  fs::path pbm;
};

Images make_images(int side) {
  Images images;
  images.base = fs::temp_directory_path() / ("qivolt-rotate-bench-" + std::to_string(side));
  fs::create_directories(images.base / "c");
  fs::create_directories(images.base / "q");
  std::ofstream(images.base / "q" / "QIVOLT.EXE") << "QIVO program QIVOLT.EXE\r\n";
  const int bytes_per_line = (side + 7) / 8;
  const formats::PcxHeaderBytes header = formats::make_mono_pcx_header(
      5, static_cast<uint16_t>(bytes_per_line), static_cast<uint16_t>(side - 1));
  images.pcx.assign(header.begin(), header.end());
  images.pbm = images.base / "image.pbm";
  std::ofstream pbm(images.pbm, std::ios::binary);
  pbm << "P4\n" << side << ' ' << side << '\n';
  std::vector<uint8_t> row(static_cast<size_t>(bytes_per_line));
  std::vector<uint8_t> coded(row.size() * 2);
  for (int y = 0; y < side; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < side; ++x) {
      if (pixel(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    pbm.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    const int n = formats::encode_pcx_line(coded.data(), row.data(), bytes_per_line);
    images.pcx.append(reinterpret_cast<const char*>(coded.data()), static_cast<size_t>(n));
  }
  return images;
}

void write_source(const Images& images) {
  std::ofstream out(images.base / "c" / "PIC.PCX", std::ios::binary);
  out << images.pcx;
}

void BM_QivoltRotate(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const bool right = state.range(1) != 0;
  const Images images = make_images(side);
  write_source(images);
  const long peak_before = peak_kib();
  for (auto _ : state) {
    state.PauseTiming();
    write_source(images);  // the turn replaces its source
    state.ResumeTiming();
    pc::MachineConfig config = qivo_bench::machine_config(images.base);
    pc::Machine machine(config, std::make_shared<DiscardingHostIo>());
    toolbox::register_qivolt(machine.programs());
    const pc::ExecResult result =
        machine.run_first("Q:\\QIVOLT.EXE", right ? "8 PIC.PCX R" : "8 PIC.PCX L");
    if (result.error != 0 || result.exit_code != 0) {
      state.SkipWithError(("QIVOLT ended with " + std::to_string(result.exit_code)).c_str());
    }
  }
  state.counters["source_KiB"] = static_cast<double>(images.pcx.size()) / 1024.0;
  state.counters["peak_KiB"] = static_cast<double>(peak_kib());
  // What the turns added to the peak of the process, the image already made.
  state.counters["turn_peak_growth_KiB"] = static_cast<double>(peak_kib() - peak_before);
  fs::remove_all(images.base);
}

void BM_PamflipRotate(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const Images images = make_images(side);
  const std::string command = "pamflip -r90 '" + images.pbm.string() + "' > '" +
                              (images.base / "turned.pbm").string() + "'";
  if (std::system("command -v pamflip >/dev/null 2>&1") != 0) {
    state.SkipWithError("pamflip is not installed (Debian package netpbm)");
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pamflip failed");
  }
  fs::remove_all(images.base);
}

// The smaller image first: the peak after it is the baseline the larger
// image must not exceed by more than noise.
BENCHMARK(BM_QivoltRotate)
    ->Args({816, 0})
    ->Args({3264, 0})
    ->Args({3264, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PamflipRotate)->Arg(3264)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
