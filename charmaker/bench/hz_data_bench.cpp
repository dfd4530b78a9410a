// What the picker waits for after a key, on the built QIVOHZ.DAT: the
// characters of a typed syllable, a character's shape search (its leaves,
// itself, the searches of it and its two components) and a combination.
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "charmaker/hz_data.h"
#include "pc/machine/charset.h"
#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace {

// Each benchmark body runs inside a program on a fresh test machine, with the built data file
// copied to that machine's drive C. The machine, the copy and the opening come before the body is
// called, and the timed loop is inside the body, so none of that set-up is measured. The data
// object lives only until the body returns.
void with_built_file(benchmark::State& state, const std::function<void(charmaker::HzData&)>& body) {
  std::ifstream in(std::string(QIVO_BINARY_DIR) + "/dos/QIVOHZ.DAT", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  qivo_test::TestMachine tm;
  tm.write_file("QIVOHZ.DAT", bytes.str());
  tm.run([&](pc::Process& p) {
    std::string error;
    auto hz = charmaker::HzData::open(p.machine().dos(), "C:\\QIVOHZ.DAT", error);
    if (!hz) {
      // The body is not called after a failed open, so no loop runs and the benchmark reports the
      // error text instead of a time.
      state.SkipWithError(error.c_str());
      return 0;
    }
    body(*hz);
    return 0;
  });
}

void BM_CharactersOfASyllable(benchmark::State& state) {
  with_built_file(state, [&](charmaker::HzData& hz) {
    // Both lookups are timed, syllable to codes and codes to characters.
    for (auto _ : state) benchmark::DoNotOptimize(hz.codes_to_chars(hz.pinyin_to_codes("zhi")));
  });
}

void BM_ShapeSearch(benchmark::State& state) {
  const std::string river = pc::gb("江");
  with_built_file(state, [&](charmaker::HzData& hz) {
    for (auto _ : state) {
      // A new list each pass, so codes gathered in one pass do not carry over into the next.
      charmaker::CandidateList list{"", 1480};
      const auto record = hz.read_record(charmaker::char_index(river));
      hz.leaf_components(list, 0, *record);
      list.codes += river;
      hz.shape_search(list, 0, river);
      hz.shape_search(list, 0, record->first);
      hz.shape_search(list, 0, record->second);
      benchmark::DoNotOptimize(list.codes);
    }
  });
}

void BM_Combination(benchmark::State& state) {
  const std::string water = pc::gb("氵");
  with_built_file(state, [&](charmaker::HzData& hz) {
    // Looked up once before the loop, so only the combining search is timed.
    const std::string work = hz.codes_to_chars(hz.pinyin_to_codes("gong"));
    for (auto _ : state) benchmark::DoNotOptimize(hz.combine_search(water, work));
  });
}

BENCHMARK(BM_CharactersOfASyllable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Combination)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
