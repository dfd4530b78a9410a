// Fuzzes the three public line readers on a DOS file of a machine: the
// input becomes C:\FUZZ.TXT and is read to its end by read_text_line,
// read_raw_line and read_table_line in turn, each line checked as the
// callers rely on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/textline.h"
#include "pc/dos/stream.h"
#include "pc/machine/machine.h"
#include "tests/harness/fuzz_machine.h"
#include "tests/harness/harness.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool whole_units(const char* line) {
  for (size_t i = 0; line[i] != '\0'; ++i) {
    if (static_cast<uint8_t>(line[i]) >= 0x80) {
      if (line[i + 1] == '\0') return false;
      ++i;
    }
  }
  return true;
}

void read_file(pc::Process& p, int reader, size_t size) {
  auto stream = pc::Stream::open(p.machine().dos(), "C:\\FUZZ.TXT", "rb");
  check(stream != nullptr);
  char line[qivo::LINE_BUFFER_SIZE + 16];
  std::memset(line, 0x55, sizeof line);
  long position = 0;
  for (size_t calls = 0;; ++calls) {
    check(calls <= size + 1);
    bool more = false;
    if (reader == 0) more = qivo::read_text_line(line, *stream) >= 0;
    if (reader == 1) more = qivo::read_raw_line(line, *stream) >= 0;
    if (reader == 2) more = qivo::read_table_line(line, *stream) != nullptr;
    for (size_t i = qivo::LINE_BUFFER_SIZE; i < sizeof line; ++i) check(line[i] == 0x55);
    if (!more) break;
    const long now = stream->tell();
    check(now > position);
    position = now;
    check(std::strlen(line) <= static_cast<size_t>(qivo::LINE_EXPANDED_MAX));
    if (reader != 1) check(whole_units(line));
  }
  check(!stream->error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qivo_test::TestMachine& tm = qivo_test::fuzz_machine();
  tm.write_file("FUZZ.TXT", std::string_view(reinterpret_cast<const char*>(data), size));
  tm.run([size](pc::Process& p) {
    for (int reader = 0; reader < 3; ++reader) read_file(p, reader, size);
    return 0;
  });
  return 0;
}
