// Fuzzes the PCX line decoders: the first bytes choose the line length, the
// strip and the row width, the rest is coded data. Whatever the data, the
// decoders write only inside their buffers, and a slice of a row that
// decodes is that row's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/pcx.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int count = data[0] | (data[1] & 0x0F) << 8;  // up to 4095, the suite's widest
  const int first = (data[2] % 32) * formats::PCX_SLICE_BYTES;
  const std::span<const uint8_t> coded(data + 3, size - 3);

  // Guard bytes around the line catch a write past its end.
  std::vector<uint8_t> line(static_cast<size_t>(count) + 2, 0xA5);
  formats::PcxMemorySource source(coded);
  const int result = formats::decode_pcx_line(source, line.data() + 1, count);
  check(line.front() == 0xA5 && line.back() == 0xA5);
  check(result == formats::PCX_LINE_OK || result == formats::PCX_LINE_OVERRUN ||
        result == formats::PCX_LINE_SHORT);

  formats::PcxMemorySource again(coded);
  uint8_t slice[formats::PCX_SLICE_BYTES + 2];
  slice[0] = slice[formats::PCX_SLICE_BYTES + 1] = 0x5A;
  bool started = false;
  const int row = formats::decode_row_slice(again, slice + 1, first, count, &started);
  check(slice[0] == 0x5A && slice[formats::PCX_SLICE_BYTES + 1] == 0x5A);
  if (row == formats::PCX_ROW_OK) {
    check(result == formats::PCX_LINE_OK);
    check(again.position() == source.position());
    for (int k = 0; k < formats::PCX_SLICE_BYTES; ++k) {
      const int at = first + k;
      check(slice[1 + k] == (at < count ? line[1 + static_cast<size_t>(at)] : 0));
    }
  }

  // The encoder's output decodes back to what it coded.
  if (result == formats::PCX_LINE_OK) {
    std::vector<uint8_t> coded_again(static_cast<size_t>(formats::pcx_encoded_max(count)) + 1);
    const int n = formats::encode_pcx_line(coded_again.data(), line.data() + 1, count);
    check(n >= 0 && n <= formats::pcx_encoded_max(count));
    std::vector<uint8_t> back(static_cast<size_t>(count));
    formats::PcxMemorySource coded_source(std::span(coded_again.data(), static_cast<size_t>(n)));
    check(formats::decode_pcx_line(coded_source, back.data(), count) == formats::PCX_LINE_OK);
    check(std::equal(back.begin(), back.end(), line.begin() + 1));
  }
  return 0;
}
