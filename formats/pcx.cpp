#include "formats/pcx.h"

#include "pc/dos/stream.h"

namespace formats {

uint16_t pcx_u16(const PcxHeaderBytes& header, int offset) {
  return static_cast<uint16_t>(header[offset] | header[offset + 1] << 8);
}

void set_pcx_u16(PcxHeaderBytes& header, int offset, uint16_t value) {
  header[offset] = static_cast<uint8_t>(value & 0xFF);
  header[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The high part sits in the upper four bits of the second byte. Bytes 0x2C and 0x10 give 44 + 256
// * 1 = 300.
uint16_t pcx_bytes_per_line(const PcxHeaderBytes& header) {
  return static_cast<uint16_t>(header[PCX_OFFSET_BYTES_PER_LINE] +
                               256 * (header[PCX_OFFSET_BYTES_PER_LINE + 1] >> 4));
}

// Only 12 bits fit, so values above 4095 lose their upper bits.
void set_pcx_bytes_per_line(PcxHeaderBytes& header, uint16_t bytes_per_line) {
  header[PCX_OFFSET_BYTES_PER_LINE] = static_cast<uint8_t>(bytes_per_line & 0xFF);
  header[PCX_OFFSET_BYTES_PER_LINE + 1] = static_cast<uint8_t>(((bytes_per_line >> 8) << 4) & 0xFF);
}

uint16_t pcx_standard_bytes_per_line(const PcxHeaderBytes& header) {
  return pcx_u16(header, PCX_OFFSET_BYTES_PER_LINE);
}

long pcx_width(const PcxHeaderBytes& header) {
  const long xmin = pcx_u16(header, PCX_OFFSET_XMIN), xmax = pcx_u16(header, PCX_OFFSET_XMAX);
  return xmax >= xmin ? xmax - xmin + 1 : 0;
}

long pcx_height(const PcxHeaderBytes& header) {
  const long ymin = pcx_u16(header, PCX_OFFSET_YMIN), ymax = pcx_u16(header, PCX_OFFSET_YMAX);
  return ymax >= ymin ? ymax - ymin + 1 : 0;
}

namespace {

// Writers pad a line to an even number of bytes, some to a multiple of 4.
constexpr long LINE_PADDING_MOST = 3;
constexpr int PIXEL_BITS_MOST = 8;

// Whether `bytes` a line hold the window's width and no more than padding.
bool fits_width(const PcxHeaderBytes& header, long bytes) {
  const long width = pcx_width(header);
  int bits = header[PCX_OFFSET_BITS];
  if (bits < 1 || bits > PIXEL_BITS_MOST) bits = 1;
  const long needed = (width * bits + 7) / 8;
  return width > 0 && bytes >= needed && bytes <= needed + LINE_PADDING_MOST;
}

// Whether the decoded data make whole lines of `bytes` for every row of the
// window.
bool fits_data(const PcxHeaderBytes& header, long bytes, PcxDataSize data) {
  const long planes = header[PCX_OFFSET_PLANES];
  const long row = planes * bytes;
  return data.known && row > 0 && data.bytes / row == pcx_height(header);
}

}  // namespace

uint16_t pcx_line_bytes(const PcxHeaderBytes& header, PcxDataSize data) {
  const uint16_t suite = pcx_bytes_per_line(header);
  const uint16_t standard = pcx_standard_bytes_per_line(header);
  if (suite == standard) return suite;
  const bool suite_fits = fits_width(header, suite);
  const bool standard_fits = fits_width(header, standard);
  if (suite_fits != standard_fits) return standard_fits ? standard : suite;
  if (fits_data(header, standard, data) && !fits_data(header, suite, data)) return standard;
  return suite;
}

bool pcx_line_bytes_need_data(const PcxHeaderBytes& header) {
  return pcx_bytes_per_line(header) != pcx_standard_bytes_per_line(header) &&
         fits_width(header, pcx_bytes_per_line(header)) ==
             fits_width(header, pcx_standard_bytes_per_line(header));
}

PcxHeader parse_pcx_header(const PcxHeaderBytes& header) {
  PcxHeader fields;
  fields.manufacturer = header[PCX_OFFSET_MANUFACTURER];
  fields.version = header[PCX_OFFSET_VERSION];
  fields.encoding = header[PCX_OFFSET_ENCODING];
  fields.bits_per_pixel = header[PCX_OFFSET_BITS];
  fields.xmin = pcx_u16(header, PCX_OFFSET_XMIN);
  fields.ymin = pcx_u16(header, PCX_OFFSET_YMIN);
  fields.xmax = pcx_u16(header, PCX_OFFSET_XMAX);
  fields.ymax = pcx_u16(header, PCX_OFFSET_YMAX);
  fields.planes = header[PCX_OFFSET_PLANES];
  fields.bytes_per_line = pcx_line_bytes(header);
  return fields;
}

PcxHeaderBytes make_mono_pcx_header(uint8_t version, uint16_t bytes_per_line, uint16_t ymax) {
  PcxHeaderBytes header{};
  header[PCX_OFFSET_MANUFACTURER] = PCX_MANUFACTURER;
  header[PCX_OFFSET_VERSION] = version;
  header[PCX_OFFSET_ENCODING] = PCX_ENCODING_RLE;
  header[PCX_OFFSET_BITS] = 1;
  // The maximum is the last column, not the width: 80 bytes per line give 639.
  set_pcx_u16(header, PCX_OFFSET_XMAX, static_cast<uint16_t>(8 * bytes_per_line - 1));
  set_pcx_u16(header, PCX_OFFSET_YMAX, ymax);
  header[PCX_OFFSET_PLANES] = 1;
  set_pcx_bytes_per_line(header, bytes_per_line);
  return header;
}

bool read_pcx_header(pc::Stream& stream, PcxHeaderBytes& header) {
  return stream.read(header.data(), header.size()) == header.size();
}

int decode_pcx_line(pc::Stream& stream, uint8_t* buffer, int count) {
  // The explicit template argument picks the template; without it this function would call itself.
  return decode_pcx_line<pc::Stream>(stream, buffer, count);
}

// The destination needs room for 2 * count bytes, the case where no value repeats and none can
// stand bare. Runs never continue into the next call, so each line decodes by itself.
int encode_pcx_line(uint8_t* destination, const uint8_t* source, int count) {
  int written = 0;
  int i = 0;
  while (i < count) {
    const uint8_t value = source[i];
    int length = 1;
    while (i + length < count && length < PCX_ENCODE_RUN_MAX && source[i + length] == value) {
      ++length;
    }
    // A single value at or above the limit is written as a run of one, so that it is not taken for
    // a run marker.
    if (length == 1 && value < PCX_ENCODE_BARE_LIMIT) {
      destination[written++] = value;
    } else {
      destination[written++] = static_cast<uint8_t>(PCX_RUN_FLAGS + length);
      destination[written++] = value;
    }
    i += length;
  }
  return written;
}

}  // namespace formats
