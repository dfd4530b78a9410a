// PCX images as the suite reads and writes them: the 128-byte header, with
// the suite's own form of the bytes-per-line field, and the run-length coding
// of one line, shared by the colour-to-monochrome converter, the rotation of
// the toolbox and the printer.
//
// A coded line is a sequence of items: a byte whose two top bits are both set
// is a run (its low six bits the count, the next byte the value); any other
// byte stands for itself. Every line is coded by itself. Numbers of two bytes
// are little-endian. Pixels: the leftmost pixel of a byte is its highest bit.
//
// The suite's bytes-per-line field: byte 66 holds the low byte, byte 67 the
// high byte shifted left by 4 bits (cut to a byte). Below 256 bytes a line
// this is the standard field; above it only the suite's readers understand
// it, and the suite's readers tell a standard file by its width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {
class Stream;
}

namespace formats {

inline constexpr int PCX_HEADER_SIZE = 128;
using PcxHeaderBytes = std::array<uint8_t, PCX_HEADER_SIZE>;

inline constexpr uint8_t PCX_MANUFACTURER = 10;
inline constexpr uint8_t PCX_ENCODING_RLE = 1;
// Version bytes the suite writes: PCXMONO's and the rotation's.
inline constexpr uint8_t PCX_VERSION_MONO = 67;
inline constexpr uint8_t PCX_VERSION_ROTATED = 3;
// The height a header gets while the rows are still being written.
inline constexpr uint16_t PCX_PLACEHOLDER_YMAX = 28880;

inline constexpr int PCX_OFFSET_MANUFACTURER = 0;
inline constexpr int PCX_OFFSET_VERSION = 1;
inline constexpr int PCX_OFFSET_ENCODING = 2;
inline constexpr int PCX_OFFSET_BITS = 3;
inline constexpr int PCX_OFFSET_XMIN = 4;
inline constexpr int PCX_OFFSET_YMIN = 6;
inline constexpr int PCX_OFFSET_XMAX = 8;
inline constexpr int PCX_OFFSET_YMAX = 10;
inline constexpr int PCX_OFFSET_PLANES = 65;
inline constexpr int PCX_OFFSET_BYTES_PER_LINE = 66;

// Items of the line coding.
inline constexpr uint8_t PCX_RUN_FLAGS = 0xC0;
inline constexpr uint8_t PCX_RUN_COUNT_MASK = 0x3F;
// The encoder's longest run, and the smallest byte it never writes bare.
inline constexpr int PCX_ENCODE_RUN_MAX = 62;
inline constexpr uint8_t PCX_ENCODE_BARE_LIMIT = 0x40;

// The header fields the suite's programs look at.
struct PcxHeader {
  uint8_t manufacturer = 0;
  uint8_t version = 0;
  uint8_t encoding = 0;
  uint8_t bits_per_pixel = 0;
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint8_t planes = 0;
  uint16_t bytes_per_line = 0;  // as pcx_line_bytes reads it without the data
};

uint16_t pcx_u16(const PcxHeaderBytes& header, int offset);
void set_pcx_u16(PcxHeaderBytes& header, int offset, uint16_t value);

// The bytes-per-line field in the suite's form: byte 66 + 256 x (byte 67 >> 4).
uint16_t pcx_bytes_per_line(const PcxHeaderBytes& header);
void set_pcx_bytes_per_line(PcxHeaderBytes& header, uint16_t bytes_per_line);
// The same field read the standard way: byte 66 + 256 x byte 67.
uint16_t pcx_standard_bytes_per_line(const PcxHeaderBytes& header);

// The image's width and height from its window (Xmin .. Xmax, Ymin .. Ymax);
// 0 for a window that is empty.
long pcx_width(const PcxHeaderBytes& header);
long pcx_height(const PcxHeaderBytes& header);

// What the image data tell about the bytes per line: when `known`, the image
// data decode into `bytes` bytes in all.
struct PcxDataSize {
  bool known = false;
  long bytes = 0;
};

// The bytes per plane line the header means. The two readings of bytes
// 66-67 differ only from 256 bytes a line on: the suite writes byte 67
// shifted left by 4 bits, every other writer the high byte itself. The one
// that holds a line of the window's width (with at most the padding writers
// add) is meant; when the width settles nothing (a window left 0 by the
// writer), the data do: the reading under which they make whole lines of
// the window's height. Otherwise the suite's reading, as its readers always
// had it.
uint16_t pcx_line_bytes(const PcxHeaderBytes& header, PcxDataSize data = {});
// True when the width cannot settle the reading, so that the data must be
// measured (pcx_decoded_size) for pcx_line_bytes to choose.
bool pcx_line_bytes_need_data(const PcxHeaderBytes& header);

// The fields, bytes_per_line as pcx_line_bytes reads it without the data.
PcxHeader parse_pcx_header(const PcxHeaderBytes& header);

// A one-plane, one-bit, run-length coded header of the suite: Xmax = 8 x
// bytes per line - 1, Xmin = Ymin = 0, every other byte 0.
PcxHeaderBytes make_mono_pcx_header(uint8_t version, uint16_t bytes_per_line, uint16_t ymax);

// Reads the 128 header bytes from the stream's position; false when the file
// ends first.
bool read_pcx_header(pc::Stream& stream, PcxHeaderBytes& header);

// Results of decode_pcx_line.
inline constexpr int PCX_LINE_OK = 0;
inline constexpr int PCX_LINE_OVERRUN = 1;  // a run goes beyond the line
inline constexpr int PCX_LINE_SHORT = 2;    // the data end inside the line

// Bytes in memory read one by one, as decode_pcx_line reads a stream.
class PcxMemorySource {
 public:
  explicit PcxMemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int getc() { return position_ < bytes_.size() ? bytes_[position_++] : -1; }
  size_t position() const { return position_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Decodes one coded line of `count` bytes into `buffer`. 0 when exactly
// `count` bytes were decoded; PCX_LINE_OVERRUN when a run goes beyond them
// (the part that fits is stored), PCX_LINE_SHORT when the data end first.
// `Source` has int getc() giving a byte or -1 at the end.
template <class Source>
int decode_pcx_line(Source& source, uint8_t* buffer, int count) {
  int stored = 0;
  while (stored < count) {
    const int item = source.getc();
    if (item < 0) return PCX_LINE_SHORT;
    if ((item & PCX_RUN_FLAGS) != PCX_RUN_FLAGS) {
      buffer[stored++] = static_cast<uint8_t>(item);
      continue;
    }
    const int value = source.getc();
    if (value < 0) return PCX_LINE_SHORT;
    const int length = item & PCX_RUN_COUNT_MASK;
    const int fits = length < count - stored ? length : count - stored;
    for (int k = 0; k < fits; ++k) buffer[stored++] = static_cast<uint8_t>(value);
    if (fits < length) return PCX_LINE_OVERRUN;
  }
  return PCX_LINE_OK;
}
int decode_pcx_line(pc::Stream& stream, uint8_t* buffer, int count);

// The bytes the coded data from the source's position to its end decode
// into (a run cut off by the end counts whole).
template <class Source>
long pcx_decoded_size(Source& source) {
  long total = 0;
  for (int item = source.getc(); item >= 0; item = source.getc()) {
    if ((item & PCX_RUN_FLAGS) != PCX_RUN_FLAGS) {
      ++total;
      continue;
    }
    if (source.getc() < 0) break;
    total += item & PCX_RUN_COUNT_MASK;
  }
  return total;
}

// The most bytes encode_pcx_line writes for a line of `count` bytes.
constexpr int pcx_encoded_max(int count) {
  return 2 * count;
}

// Codes `count` bytes of `source` into `destination` (room for
// pcx_encoded_max(count)); returns the bytes written. Runs of equal bytes of
// up to 62 become 0xC0 + length and the byte; a single byte below 0x40
// stands for itself, a single byte of 0x40 or more becomes 0xC1 and the byte.
int encode_pcx_line(uint8_t* destination, const uint8_t* source, int count);

// The bytes of one row of a one-plane image that a strip of 128 pixels uses.
inline constexpr int PCX_SLICE_BYTES = 16;

// Results of decode_row_slice.
inline constexpr int PCX_ROW_OK = 0;
inline constexpr int PCX_ROW_FAILED = 1;

// Decodes one row of `width` bytes from the source's position and keeps its
// bytes first .. first + 15 in `slice` (bytes beyond the row stay 0); the
// source is left at the next row. PCX_ROW_FAILED when a run goes beyond the
// row's end or the data end inside the row; `started` then tells whether any
// byte of the row was there at all (false: the data ended before the row).
template <class Source>
int decode_row_slice(Source& source, uint8_t* slice, int first, int width,
                     bool* started = nullptr) {
  for (int k = 0; k < PCX_SLICE_BYTES; ++k) slice[k] = 0;
  long position = 0;  // of the next decoded byte in the row
  long want = first;
  int room = PCX_SLICE_BYTES;
  bool any = false;
  while (position < width) {
    const int item = source.getc();
    if (item < 0) break;
    any = true;
    if ((item & PCX_RUN_FLAGS) != PCX_RUN_FLAGS) {
      if (position == want && room > 0) {
        slice[PCX_SLICE_BYTES - room] = static_cast<uint8_t>(item);
        ++want;
        --room;
      }
      ++position;
      if (room == 0) break;
      continue;
    }
    const int value = source.getc();
    if (value < 0) break;
    const int length = item & PCX_RUN_COUNT_MASK;
    if (position <= want) {
      long covered = position + length - want;
      if (covered > room) covered = room;
      for (long k = 0; k < covered; ++k) {
        slice[PCX_SLICE_BYTES - room] = static_cast<uint8_t>(value);
        --room;
      }
      if (covered > 0) want += covered;
    }
    position += length;
    if (room == 0) break;
  }
  // The slice is complete: the rest of the row is only stepped over.
  while (room == 0 && position < width) {
    const int item = source.getc();
    if (item < 0) break;
    if ((item & PCX_RUN_FLAGS) != PCX_RUN_FLAGS) {
      ++position;
    } else if (source.getc() < 0) {
      break;
    } else {
      position += item & PCX_RUN_COUNT_MASK;
    }
  }
  if (started != nullptr) *started = any;
  return position == width ? PCX_ROW_OK : PCX_ROW_FAILED;
}

}  // namespace formats
