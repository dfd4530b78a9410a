// Fuzzes QIVOHZ.DAT's reader: the input becomes C:\QIVOHZ.DAT; when it
// opens, every lookup runs on it, and what they give back is checked as the
// picker relies on it (whole codes, budgets kept). Reads outside the file's
// blocks, unbounded recursion or growth show as sanitizer reports or
// time-outs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "charmaker/hz_data.h"
#include "charmaker/hz_data_file.h"
#include "pc/machine/machine.h"
#include "tests/harness/fuzz_machine.h"
#include "tests/harness/harness.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void run_lookups(charmaker::HzData& hz, size_t size) {
  for (const char* pinyin : {"zhang", "ju", "jue", "zhi", "ci", "pp", "a", "lv", "shuang"}) {
    const std::string codes = hz.pinyin_to_codes(pinyin);
    check(codes.size() % 2 == 0);
    for (size_t i = 0; i < codes.size(); i += 2) hz.code_to_pinyin(codes.substr(i, 2));
    const std::string chars = hz.codes_to_chars(codes);
    check(chars.size() % 2 == 0);
    if (chars.size() >= 2) hz.char_readings(chars.substr(0, 2));
  }
  for (int index : {0, 1, 3755, 6767, 6768, 6769, 7000}) {
    const std::string code = charmaker::index_to_code(index);
    hz.char_readings(code);
    hz.variant_of(code);
    const auto record = hz.read_record(index);
    if (!record) continue;
    charmaker::CandidateList list{"", 1480};
    hz.leaf_components(list, 0, *record);
    check(list.budget >= 0 && list.codes.size() + static_cast<size_t>(list.budget) == 1480);
    // The whole shape search, as the picker runs it for one character.
    if (index < 2) {
      hz.shape_search(list, 0, code);
      hz.shape_search(list, 0, record->first);
      hz.shape_search(list, 0, record->second);
      check(list.budget >= 0 && list.codes.size() + static_cast<size_t>(list.budget) == 1480);
    }
  }
  // A combination reads every character's components (seconds here): not
  // every run; the seed QIVOHZ8.DAT, the built file padded, takes it.
  if (size % 8 == 0) {
    const std::string found = hz.combine_search(charmaker::index_to_code(0), "00");
    check(found.size() % 2 == 0 && found.size() <= 1202);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qivo_test::TestMachine& tm = qivo_test::fuzz_machine();
  tm.write_file("QIVOHZ.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  tm.run([size](pc::Process& p) {
    std::string error;
    auto hz = charmaker::HzData::open(p.machine().dos(), "C:\\QIVOHZ.DAT", error);
    check(hz != nullptr || !error.empty());
    if (hz) run_lookups(*hz, size);
    return 0;
  });
  return 0;
}
