// MEMOPACK on a generated .DBT of many memos, half of them dead (each
// record's memo was replaced once, its first text left behind): memos per
// second, and the peak memory of the process, which must not grow with the
// file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "formats/dbt.h"
#include "memotools/memotools.h"
#include "pc/host/hostio.h"
#include "pc/machine/machine.h"
#include "tests/harness/bench_machine.h"

namespace {

namespace fs = std::filesystem;

// `memos` memos of 200 to 1100 bytes, one or three blocks; record i points
// to memo 2i + 1, memo 2i is dead.
void write_table(const fs::path& dbf_path, const fs::path& dbt_path, long memos) {
  const long records = memos / 2;
  std::ofstream dbt(dbt_path, std::ios::binary);
  std::string block(formats::MEMO_BLOCK, '\0');
  dbt.write(block.data(), static_cast<std::streamsize>(block.size()));
  std::vector<uint32_t> live;
  live.reserve(static_cast<size_t>(records));
  uint32_t next = 1;
  for (long i = 0; i < memos; ++i) {
    const size_t length = i % 7 == 0 ? 1100 : 200;
    std::string memo(length, static_cast<char>('a' + i % 26));
    memo += '\x1A';
    memo.resize(formats::blocks_for(memo.size()) * formats::MEMO_BLOCK, '\0');
    if (i % 2 == 1) live.push_back(next);
    dbt.write(memo.data(), static_cast<std::streamsize>(memo.size()));
    next += formats::blocks_for(memo.size());
  }
  const auto header = formats::encode_dbt_header({next, next / 2});
  dbt.seekp(0);
  dbt.write(reinterpret_cast<const char*>(header.data()), 512);

  const std::vector<formats::DbfField> fields = {{"CODE", 'C', 6, 0}, {"NOTE", 'M', 10, 0}};
  std::vector<uint8_t> head = formats::encode_dbf_header(fields, static_cast<uint32_t>(records));
  head[0] = formats::DBF_VERSION_WITH_MEMO;
  std::ofstream dbf(dbf_path, std::ios::binary);
  dbf.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  char record[32];
  for (long r = 0; r < records; ++r) {
    std::snprintf(record, sizeof record, " %06ld%10u", r % 1000000, live[static_cast<size_t>(r)]);
    dbf.write(record, 17);
  }
  dbf.put('\x1A');
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_PackMemos(benchmark::State& state) {
  const long memos = state.range(0);
  const fs::path base = fs::temp_directory_path() / ("memopack-bench-" + std::to_string(memos));
  fs::create_directories(base / "c");
  fs::create_directories(base / "q");
  write_table(base / "ORIG.DBF", base / "ORIG.DBT", memos);
  for (const char* name : {"MEMOPACK.EXE"}) {
    std::ofstream(base / "q" / name) << "QIVO program " << name << "\r\n";
  }

  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(base / "ORIG.DBF", base / "c" / "BIG.DBF", fs::copy_options::overwrite_existing);
    fs::copy_file(base / "ORIG.DBT", base / "c" / "BIG.DBT", fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    pc::MachineConfig config = qivo_bench::machine_config(base);
    pc::Machine machine(config, std::make_shared<pc::DiscardingHostIo>());
    memotools::register_memopack(machine.programs());
    const pc::ExecResult result = machine.run_first("Q:\\MEMOPACK.EXE", "BIG");
    if (result.error != 0 || result.exit_code != 0) {
      state.SkipWithError(("MEMOPACK ended with " + std::to_string(result.exit_code)).c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * memos);
  state.counters["memos_per_s"] =
      benchmark::Counter(static_cast<double>(memos), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["dbt_MiB"] = static_cast<double>(fs::file_size(base / "ORIG.DBT")) / 1048576.0;
  state.counters["peak_KiB"] = static_cast<double>(peak_kib());
  fs::remove_all(base);
}

// The smaller run first: the peak after it is the baseline the larger run
// must not exceed by more than noise.
BENCHMARK(BM_PackMemos)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
